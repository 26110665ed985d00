#pragma once
// The filter header of the main window: what the map is to show (orders or
// delivery notes, centres, note states, stock, variety), where the store is,
// the map type and the refresh button. The main window wires the refresh
// command and the variety box; the header itself keeps the state boxes in step
// with the document kind.

#include "app/ui/FormStorage.h"
#include "data/DocumentSetBuilder.h"

#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QToolButton;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace trasovka {

class RadioGroup;

class FilterHeader : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 121;

    explicit FilterHeader(QWidget *parent = nullptr);

    // The header as the document set builder reads it.
    DocumentFilter filter(const QString &varietyCondition) const;

    // The values the main window stores between runs, in the order they are
    // restored, under the keys the program has always written.
    static const QList<FormStorage::StoredValue> &storedValues();

    // While the overview holds entries, kind, centres and store place must not
    // change under the list being put together.
    void setLockedByOverview(bool locked);

    // The header as the window's commands read it.
    QString centres() const;   // the centres box as typed
    QString storeText() const; // the store place box as typed
    bool storeShown() const;   // "ukázat"
    bool orders() const;       // " příkazy" chosen (else delivery notes)
    int mapTypeIndex() const;  // the map type
    bool varietyFilterOn() const;
    void setVarietyFilterOn(bool on);
    // The chosen variety's text below "filtr"; empty clears it.
    void showVariety(const QString &text);
    // The places the map could not show, as the page generator lists them,
    // when there are any (never shown: the status bar says how many).
    void setUnlocated(const QString &list, int count);

signals:
    // "aktualizovat".
    void refreshClicked();
    // "filtr" ticked or unticked, by the dispatcher or by a stored value.
    void varietyFilterToggled(bool on);
    // The "?" in the emblem's corner.
    void aboutClicked();

public slots:
    // Document kind change: the state boxes only mean something for delivery
    // notes, the stock box only for orders. Runs on every change of either
    // button, including a restored value.
    void suiRadioButton1Click();

    // The progress bar under the emblem, for a geocoding run.
    void showProgress(int maximum);
    void setProgress(int value);
    void hideProgress();

private:
    QGroupBox *makePanel(const char *name, const QString &caption);

    // Controls, left to right. Names are the ones the stored header values and
    // the other windows address them by.
    QLabel *Image1;
    QToolButton *aboutButton;
    QProgressBar *suiProgressBar1;
    QGroupBox *suiPanel1;
    QRadioButton *suiRadioButton1;
    QRadioButton *suiRadioButton2;
    QCheckBox *suiCheckBox5;
    QCheckBox *suiCheckBox2;
    QCheckBox *suiCheckBox3;
    QGroupBox *suiPanel2;
    QLabel *Label2;
    QLineEdit *suiEdit1;
    QGroupBox *suiPanel3;
    QLabel *Label3;
    QCheckBox *suiCheckBox4;
    QLineEdit *suiEdit2;
    QGroupBox *suiPanel4;
    QCheckBox *suiCheckBox1;
    QPlainTextEdit *suiMemo1;
    QPushButton *suiButton1;
    RadioGroup *RadioGroup1;
    // Never shown: the page generator leaves the unlocated places in its caption.
    QLabel *Label1;
    // Two labels without text that only keep their place in the header.
    QLabel *Label4;
    QLabel *Label5;
};

} // namespace trasovka
