#include "output/ui/ListPrintout.h"

#include "app/Clock.h"
#include "app/Error.h"
#include "app/TextHelpers.h"
#include "app/UserFiles.h"
#include "app/ui/MessageBoxes.h"
#include "app/ui/ModalDialogs.h"
#include "output/Barcodes.h"
#include "output/ReportData.h"
#include "output/ReportFile.h"
#include "output/ui/ReportDesigner.h"
#include "output/ui/ReportPreview.h"
#include "selection/Overview.h"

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

// A report variable holding a text: the text between single quotes, a quote
// inside doubled, as the report reads it back.
QString quotedText(const QString &text)
{
    QString inner = text;
    inner.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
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
    // Waits up to 20 s for another program's save to end.
    bool take()
    {
        DbQuery query(m_connection);
        query.add(QStringLiteral("select GET_LOCK('%1', 20) as locked").arg(ListPrintout::saveLockName()));
        query.open();
        m_held = query.text(QStringLiteral("locked")) == QLatin1String("1");
        m_session = m_connection.session();
        return m_held;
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

QString ListPrintout::reportQuery(const QString &entryStamp, DbConnection &connection)
{
    return QStringLiteral("select _mapa_vyber.*, _map_obj.cislodokla, _map_obj.dealer, _map_obj.odb_podnik, "
                          "_map_obj.odb_psc, _map_obj.odb_posta,\n")
           + QStringLiteral("_map_obj.odb_sklad from _mapa_vyber, _map_obj where vlozil = \"")
           + connection.escape(entryStamp) + QStringLiteral("\" and \n")
           + QStringLiteral("_mapa_vyber.identrad = _map_obj.identrad");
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

void ListPrintout::run()
{
    // The report reads the document set, which a lost connection took along;
    // the overview waits for the dispatcher to read the documents again.
    m_connection.requireSessionTables();
    // One moment for the whole command: the batch barcode and both stamps.
    const QDateTime now = Clock::now();
    const QString batch = Barcodes::batchBarcode(now);
    const bool orders = !m_context.orders || m_context.orders();
    const QString kind = orders ? QStringLiteral("OBJ") : QStringLiteral("DL");
    const QString entryStamp = now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    const QString reportStamp = now.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));

    execute(ZQuery1, QStringLiteral("drop temporary table if exists _mapa_vyber"));
    execute(ZQuery1, QStringLiteral("create temporary table _mapa_vyber like mapa_vyber"));
    const auto quoted = [this](const QString &value) { return m_connection.escape(value); };
    for (const OverviewEntry &entry : m_overview.entries()) {
        execute(ZQuery1, QStringLiteral("insert into _mapa_vyber set identrad = \"") + quoted(entry.id)
                             + QStringLiteral("\", typ = \"") + kind + QStringLiteral("\", cislodokla = \"")
                             + quoted(entry.label) + QStringLiteral("\", vlozil = \"") + entryStamp
                             + QStringLiteral("\", carkod = \"") + quoted(Barcodes::documentBarcode(entry.label, kind))
                             + QStringLiteral("\""));
    }
    ZQuery1.close();
    ZQuery1.clear();
    ZQuery1.setSql(reportQuery(entryStamp, m_connection));
    ZQuery1.open();

    // A template that cannot be read is reported; the list is then printed
    // with the built-in layout, so nothing of the command is lost.
    ReportTemplate report = ReportTemplate::builtIn();
    try {
        report = ReportFile::load(UserFiles::readPath(m_context.programFolder, m_context.dataFolder, QStringLiteral("seznam.fr3")));
    } catch (const Error &e) {
        ShowError(e.message(), kCaptionText);
    }
    ReportData data;
    data.variables.insert(QStringLiteral("typ"), orders ? QStringLiteral("'příkazy'") : QStringLiteral("'dodací listy'"));

    const int batchAnswer = AskYesNoCancel(QStringLiteral("Tisk caroveho kodu jako davku (ano), nebo jednotlive (ne)"),
                                           kCaptionText);
    if (batchAnswer == IdCancel) {
        dropTemporary();
        return;
    }
    data.variables.insert(QStringLiteral("skupina"), batchAnswer == IdYes ? QStringLiteral("'A'") : QStringLiteral("'N'"));
    data.variables.insert(QStringLiteral("Stred"), quotedText(m_context.centres ? m_context.centres() : QString()));
    if (batchAnswer == IdYes) {
        DbQuery update(m_connection);
        execute(update, QStringLiteral("update _mapa_vyber set carkod = \"") + batch + QStringLiteral("\""));
        ZQuery1.refresh();
    }
    data.variables.insert(QStringLiteral("datumcas"), quotedText(reportStamp));
    data.printed = now;
    const ReportData rows = ReportData::fromQuery(ZQuery1);
    data.fields = rows.fields;
    data.rows = rows.rows;

    showReport(report, data);

    if (AskYesNoCancel(QStringLiteral("Uložit seznam?"), kCaptionText) != IdYes) {
        dropTemporary();
        return;
    }
    ZQuery1.close();
    if (save())
        emit listSaved();
}

void ListPrintout::showReport(const ReportTemplate &report, const ReportData &data)
{
    // The designer saves where the template is read from next time.
    const QString file = UserFiles::writePath(m_context.programFolder, m_context.dataFolder, QStringLiteral("seznam.fr3"));
    if (m_designer) {
        ReportDesigner designer(m_window);
        designer.open(report, file, data);
        ModalDialogs::exec(&designer);
        return;
    }
    ReportPreview preview(m_window);
    preview.setReport(report, data);
    connect(&preview, &ReportPreview::designRequested, &preview, [&preview, file, data] {
        ReportDesigner designer(&preview);
        designer.open(preview.report(), file, data);
        connect(&designer, &ReportDesigner::saved, &preview,
                [&preview, data](const ReportTemplate &changed) { preview.setReport(changed, data); });
        ModalDialogs::exec(&designer);
    });
    ModalDialogs::exec(&preview);
}

bool ListPrintout::save()
{
    // Two dispatchers may each have loaded the map before either saved: under
    // a lock every Trasovka shares, a list whose documents someone has saved
    // meanwhile is not saved a second time.
    SaveLock lock(m_connection);
    if (!lock.take())
        throw DbError(QStringLiteral("Seznam nelze uložit: jiný dispečer ukládá svůj seznam déle než 20 s. "
                                     "Zkuste to prosím znovu."),
                      0);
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
    for (const QString &statement : saveStatements())
        execute(ZQuery1, statement);
    ZQuery1.close();
    return true;
}

} // namespace trasovka
