#include "output/ui/ListPrintout.h"

#include "app/Clock.h"
#include "app/Error.h"
#include "app/TextHelpers.h"
#include "app/UserFiles.h"
#include "app/ui/MessageBoxes.h"
#include "app/ui/ModalDialogs.h"
#include "output/Barcodes.h"
#include "output/ListReport.h"
#include "output/ReportData.h"
#include "output/ReportFile.h"
#include "output/SavedLists.h"
#include "output/ui/ReportWindows.h"
#include "selection/Overview.h"
#include "selection/VehicleLoad.h"

#include <QDir>
#include <QFileInfo>
#include <QWidget>

#include <functional>
#include <memory>

namespace trasovka {

namespace {

const QString kCaptionText = QString::fromLatin1(kCaption);

void execute(DbQuery &query, const QString &sql)
{
    query.close();
    query.clear();
    query.add(sql);
    query.execSql();
}

// The lock every Trasovka takes while it saves a list, released however the
// save ends (the server releases it too when the connection goes).
class SaveLock {
public:
    explicit SaveLock(DbConnection &connection) : m_connection(connection) {}
    ~SaveLock()
    {
        // A lock of a lost session went with it; releasing it would open a
        // new session before the dispatcher has heard of the loss.
        if (!m_held || !m_connection.isConnected() || m_connection.session() != m_session)
            return;
        try {
            DbQuery query(m_connection);
            query.add(QStringLiteral("select RELEASE_LOCK('%1')").arg(ListPrintout::saveLockName()));
            query.open();
        } catch (...) {
            // A connection lost on the way has released the lock with it.
        }
    }
    // Waits up to this many seconds for another program's save to end.
    bool take(int seconds)
    {
        DbQuery query(m_connection);
        query.add(QStringLiteral("select GET_LOCK('%1', %2) as locked").arg(ListPrintout::saveLockName()).arg(seconds));
        query.open();
        m_held = query.text(QStringLiteral("locked")) == QLatin1String("1");
        m_session = m_connection.session();
        return m_held;
    }
    // Who holds the lock now: the user and the computer of that connection,
    // as far as the server shows them to us; empty when nobody does.
    QString holder()
    {
        DbQuery query(m_connection);
        query.add(QStringLiteral("select IS_USED_LOCK('%1') as holder").arg(ListPrintout::saveLockName()));
        query.open();
        const QString id = query.text(QStringLiteral("holder"));
        if (id.isEmpty())
            return QString();
        query.clear();
        query.add(QStringLiteral("select `user` as u, `host` as h from information_schema.processlist where id = ")
                  + QString::number(id.toULongLong()));
        query.open();
        if (query.isEmpty())
            return QStringLiteral("spojení č. %1").arg(id);
        // The host comes with the client's port, which says nothing to a dispatcher.
        QString host = query.text(QStringLiteral("h"));
        if (const qsizetype colon = host.lastIndexOf(QLatin1Char(':')); colon > 0)
            host.truncate(colon);
        return QStringLiteral("uživatel %1 z počítače %2").arg(query.text(QStringLiteral("u")), host);
    }

private:
    DbConnection &m_connection;
    bool m_held = false;
    quint64 m_session = 0;
};

} // namespace

ListPrintout::ListPrintout(DbConnection &connection, Overview &overview, QObject *parent)
    : QObject(parent), m_connection(connection), m_overview(overview), ZQuery1(connection)
{
    setObjectName(QStringLiteral("listPrintout"));
}

QString ListPrintout::saveLockName()
{
    return QStringLiteral("trasovka.mapa_vyber");
}

QStringList ListPrintout::saveStatements()
{
    return {
        QStringLiteral("ALTER TABLE _mapa_vyber MODIFY id INT NOT NULL;"),
        QStringLiteral("ALTER TABLE _mapa_vyber DROP PRIMARY KEY;"),
        QStringLiteral("update _mapa_vyber set id = 0"),
        QStringLiteral("insert into mapa_vyber select * from _mapa_vyber"),
    };
}

void ListPrintout::suiButton2Click()
{
    RunGuarded([this] { run(); });
    ZQuery1.close();
}

void ListPrintout::dropTemporary()
{
    ZQuery1.close();
    execute(ZQuery1, QStringLiteral("drop temporary table if exists _mapa_vyber"));
}

namespace {

// Why the overview cannot be saved: the documents (by their labels) whose
// value is longer than the column of width characters takes; empty when all fit.
QString tooLongFor(const QList<OverviewEntry> &entries, int width,
                   const std::function<QString(const OverviewEntry &)> &value, const QString &what,
                   const QString &column)
{
    if (width <= 0)
        return QString();
    QStringList tooLong;
    for (const OverviewEntry &entry : entries) {
        if (value(entry).size() > width && !tooLong.contains(entry.label()))
            tooLong.append(entry.label());
    }
    if (tooLong.isEmpty())
        return QString();
    return QStringLiteral("%1 dokladů %2 jsou delší než %3 znaků, které pojme tabulka uložených seznamů "
                          "(mapa_vyber, sloupec %4).\nSeznam nebyl vytištěn ani uložen. Odeberte tyto doklady "
                          "z přehledu, nebo požádejte správce databáze o rozšíření sloupce.")
        .arg(what, tooLong.join(QStringLiteral(", ")))
        .arg(width)
        .arg(column);
}

} // namespace

QString ListPrintout::labelsTooLong(const QList<OverviewEntry> &entries, int width)
{
    return tooLongFor(entries, width, [](const OverviewEntry &entry) { return entry.label(); },
                      QStringLiteral("Označení"), QStringLiteral("cislodokla"));
}

QString ListPrintout::barcodesTooLong(const QList<OverviewEntry> &entries, const QString &kind, int width)
{
    return tooLongFor(entries, width,
                      [&kind](const OverviewEntry &entry) { return Barcodes::documentBarcode(entry.label(), kind); },
                      QStringLiteral("Čárové kódy"), QStringLiteral("carkod"));
}

void ListPrintout::run()
{
    // The report reads the document set, which a lost connection took along;
    // the overview waits for the dispatcher to read the documents again.
    m_connection.requireSessionTables();
    const bool orders = !m_context.orders || m_context.orders();
    const QString kind = orders ? QStringLiteral("OBJ") : QStringLiteral("DL");
    // A label or barcode the saved lists cannot take whole would stop the
    // save at the end, or be cut without a word: refused before anything is
    // written.
    for (const QString &refusal :
         {labelsTooLong(m_overview.entries(), SavedLists::savedLabelWidth(m_connection)),
          barcodesTooLong(m_overview.entries(), kind, SavedLists::savedBarcodeWidth(m_connection))}) {
        if (!refusal.isEmpty()) {
            ShowError(refusal, kCaptionText);
            return;
        }
    }
    // A load over the vehicle's capacity is the dispatcher's call, made
    // before anything of the list is written.
    if (const QString question = VehicleLoad::question(m_overview); !question.isEmpty()
        && MessageBox::question(m_window, kCaptionText, question, MessageBox::Yes | MessageBox::No, MessageBox::No)
               != MessageBox::Yes)
        return;
    // One moment for the whole command: the batch barcode and both stamps.
    const QDateTime now = Clock::now();
    const QString batch = Barcodes::batchBarcode(now);
    const QString entryStamp = now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    const QString reportStamp = now.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));

    execute(ZQuery1, QStringLiteral("drop temporary table if exists _mapa_vyber"));
    execute(ZQuery1, QStringLiteral("create temporary table _mapa_vyber like mapa_vyber"));
    const auto quoted = [this](const QString &value) { return m_connection.escape(value); };
    // A document the overview holds twice (a press on the map's background
    // reports the last marker again) is one line of the list, saved once.
    QStringList ids;
    for (const OverviewEntry &entry : m_overview.entries()) {
        if (ids.contains(entry.id))
            continue;
        ids.append(entry.id);
        execute(ZQuery1, QStringLiteral("insert into _mapa_vyber set identrad = \"") + quoted(entry.id)
                             + QStringLiteral("\", typ = \"") + kind + QStringLiteral("\", cislodokla = \"")
                             + quoted(entry.label()) + QStringLiteral("\", vlozil = \"") + entryStamp
                             + QStringLiteral("\", carkod = \"") + quoted(Barcodes::documentBarcode(entry.label(), kind))
                             + QStringLiteral("\""));
    }
    ZQuery1.close();
    ZQuery1.clear();
    ZQuery1.setSql(ListReport::query(entryStamp, m_connection));
    ZQuery1.open();

    // A template that cannot be read is reported; the list is then printed
    // with the built-in layout, so nothing of the command is lost.
    ReportTemplate report = ReportTemplate::builtIn();
    try {
        report = ReportFile::load(ReportWindows::readPath(templateFile()));
    } catch (const Error &e) {
        ShowError(e.message(), kCaptionText);
    }

    const int batchAnswer = AskYesNoCancel(QStringLiteral("Tisk caroveho kodu jako davku (ano), nebo jednotlive (ne)"),
                                           kCaptionText);
    if (batchAnswer == IdCancel) {
        dropTemporary();
        return;
    }
    if (batchAnswer == IdYes) {
        DbQuery update(m_connection);
        execute(update, QStringLiteral("update _mapa_vyber set carkod = \"") + batch + QStringLiteral("\""));
        ZQuery1.refresh();
    }
    ReportData data;
    const QMap<QString, QString> variables = ListReport::variables(
        orders, batchAnswer == IdYes, m_context.centres ? m_context.centres() : QString(), reportStamp);
    for (auto it = variables.cbegin(); it != variables.cend(); ++it)
        data.variables.insert(it.key(), it.value());
    data.printed = now;
    const ReportData rows = ReportData::fromQuery(ZQuery1);
    data.fields = rows.fields;
    data.rows = rows.rows;
    // The rows printed, a document chosen twice once: not the overview's totals.
    const QMap<QString, QString> rowVariables = ListReport::rowVariables(rows);
    for (auto it = rowVariables.cbegin(); it != rowVariables.cend(); ++it)
        data.variables.insert(it.key(), it.value());

    ReportWindows::show(m_window, report, data, templateFile(), m_designer);
    offerRouteSheet();

    if (AskYesNoCancel(QStringLiteral("Uložit seznam?"), kCaptionText) != IdYes) {
        dropTemporary();
        return;
    }
    ZQuery1.close();
    if (save({entryStamp, kind, ids}))
        emit listSaved();
}

void ListPrintout::offerRouteSheet()
{
    if (!m_context.routeSheet
        || MessageBox::question(m_window, kCaptionText, QStringLiteral("Vytisknout také trasový list?"),
                                MessageBox::Yes | MessageBox::No, MessageBox::No)
               != MessageBox::Yes)
        return;
    // Whatever stops the sheet, the list it goes with is still to be saved.
    try {
        m_context.routeSheet();
    } catch (const std::exception &e) {
        ShowException(e);
    }
}

ReportWindows::Template ListPrintout::templateFile() const
{
    return {m_context.programFolder, m_context.dataFolder, QStringLiteral("seznam.fr3")};
}

bool ListPrintout::save(const SavedList &list)
{
    // Two dispatchers may each have loaded the map before either saved: under
    // a lock every Trasovka shares, a list whose documents someone has saved
    // meanwhile is not saved a second time.
    SaveLock lock(m_connection);
    if (!lock.take(m_lockWait)) {
        const QString who = lock.holder();
        throw DbError(QStringLiteral("Seznam nelze uložit: jiný dispečer%1 ukládá svůj seznam déle než %2 s. "
                                     "Zkuste to prosím znovu.")
                          .arg(who.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(who))
                          .arg(m_lockWait),
                      0);
    }
    DbQuery check(m_connection);
    check.add(QStringLiteral("select cislodokla from _mapa_vyber where exists (select 1 from mapa_vyber "
                             "where mapa_vyber.identrad = _mapa_vyber.identrad and mapa_vyber.typ = _mapa_vyber.typ) "
                             "order by id"));
    check.open();
    QStringList taken;
    for (check.first(); !check.eof(); check.next())
        taken.append(check.text(QStringLiteral("cislodokla")));
    check.close();
    if (!taken.isEmpty()) {
        dropTemporary();
        ShowError(QStringLiteral("Tyto doklady už uložil někdo jiný: ") + taken.join(QStringLiteral(", "))
                      + QStringLiteral(".\nSeznam nebyl uložen; odeberte je z přehledu a uložte ho znovu."),
                  kCaptionText);
        return false;
    }
    // The last statement alone writes mapa_vyber, at once or not at all.
    const QStringList statements = saveStatements();
    for (qsizetype i = 0; i + 1 < statements.size(); ++i)
        execute(ZQuery1, statements.at(i));
    try {
        execute(ZQuery1, statements.last());
    } catch (const DbError &) {
        // The server may have written the list and only its answer got lost
        // with the connection: the rows of this list's stamp tell.
        if (!m_connection.wasLost())
            throw;
        bool saved = false;
        try {
            saved = savedAlready(list);
        } catch (const DbError &e) {
            throw DbError(QStringLiteral("Spojení s databází se při ukládání seznamu přerušilo a nelze ověřit, "
                                         "zda byl uložen.\nPo obnovení spojení načtěte mapu znovu tlačítkem "
                                         "„aktualizovat“: uložené doklady na ní už nebudou.\n(%1)")
                              .arg(e.message()),
                          e.code());
        }
        if (!saved)
            throw;
        MessageBox::information(m_window, kCaptionText,
                                QStringLiteral("Spojení s databází se při ukládání přerušilo, seznam však uložen byl."));
    }
    ZQuery1.close();
    return true;
}

bool ListPrintout::savedAlready(const SavedList &list)
{
    // A new session: it ends the lost one first, so whatever that one was
    // still writing is either there now or never will be.
    DbQuery query(m_connection);
    query.add(QStringLiteral("select identrad from mapa_vyber where vlozil = \"") + m_connection.escape(list.stamp)
              + QStringLiteral("\" and typ = \"") + m_connection.escape(list.kind) + QStringLiteral("\""));
    query.open();
    QStringList saved;
    for (query.first(); !query.eof(); query.next())
        saved.append(query.text(QStringLiteral("identrad")));
    for (const QString &id : list.ids) {
        if (!saved.contains(id))
            return false;
    }
    return true;
}

} // namespace trasovka
