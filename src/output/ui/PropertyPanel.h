#pragma once
// The designer's property panel: the page set-up when nothing is selected,
// a band's height (and a group header's condition), or the selected item's
// geometry, expression, condition, font, alignment, frame, line width,
// symbology and picture (from a file, or named from the data). Every edit is
// one command of the model; texts take effect when their editor is left or
// Enter is pressed, unless the template could not be read again with them:
// then a message says why and the editor shows what was there before.

#include "output/ReportTemplate.h"

#include <QByteArray>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace trasovka {
class ReportDesignModel;
}

namespace trasovka::designer {

struct Selection;

// Asks for a picture (through the file dialog seam) and reads it; nothing
// when cancelled or when the file is no picture (said in a message box).
std::optional<QByteArray> choosePicture(QWidget *parent);

class PropertyPanel : public QWidget {
    Q_OBJECT
public:
    PropertyPanel(ReportDesignModel &model, QWidget *parent = nullptr);

    void showSelection(const Selection &selection);
    // Applies text edits still open in their editors.
    void commitPending();

private:
    void refresh();
    void changeItem(const std::function<void(ReportItem &)> &change);
    void changeGeometry(const std::function<void(QRectF &)> &change);
    void changePage(const std::function<void(ReportPage &)> &change);
    void commitExpression();
    void commitPrintIf();
    void commitCondition();
    // False, after saying why and putting back what the editor had, when
    // the text has a problem.
    bool acceptable(const std::optional<QString> &problem, QLineEdit *editor, const QString &current);

    ReportDesignModel &m_model;
    int m_item = 0;
    BandKind m_band = BandKind::Detail;
    bool m_refreshing = false;

    QLabel *m_title;
    QStackedWidget *m_pages;

    // The page.
    QComboBox *m_pageSize;
    QComboBox *m_orientation;
    QDoubleSpinBox *m_margins[4];

    // A band.
    QFormLayout *m_bandForm;
    QDoubleSpinBox *m_bandHeight;
    QLineEdit *m_groupCondition;

    // An item.
    QFormLayout *m_form;
    QDoubleSpinBox *m_x, *m_y, *m_width, *m_height;
    QLineEdit *m_expression;
    QLineEdit *m_printIf;
    QFontComboBox *m_fontFamily;
    QDoubleSpinBox *m_fontSize;
    QCheckBox *m_bold, *m_italic, *m_underline;
    QComboBox *m_hAlign, *m_vAlign;
    QCheckBox *m_wordWrap;
    QCheckBox *m_frame[4];
    QDoubleSpinBox *m_frameWidth;
    QDoubleSpinBox *m_lineWidth;
    QComboBox *m_symbology;
    QCheckBox *m_barcodeText;
    QPushButton *m_picture;
    QWidget *m_fontRow, *m_styleRow, *m_alignRow, *m_frameRow;
};

} // namespace trasovka::designer
