// Sharing a rental's invoice PDF, the private temporary folder, and the desktop's share facility.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <unistd.h>

#include "api_test_util.h"
#include "core/app_config.h"
#include "platform/private_temp_dir.h"
#include "platform/share_facility.h"
#include "services/auth_service.h"
#include "services/pdf_share_service.h"
#include "support/fake_shop_server.h"

using namespace test_support;
using api_test::failureOf;

namespace {

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

}  // namespace

class PdfShareTest : public QObject {
  Q_OBJECT

  FakeShopServer* server_ = nullptr;
  RecordingShareFacility* share_ = nullptr;

  QStringList invoiceFiles() const {
    return QDir(privateTempDir()).entryList({QStringLiteral("Invoice-*")}, QDir::Files | QDir::System);
  }

private Q_SLOTS:
  void initTestCase() {
    api_test::run(AuthService::saveSession(QStringLiteral("tok-123"), Json{{"id", 1}}));
  }

  void init() {
    server_ = new FakeShopServer(this);
    QVERIFY(server_->listen());
    app_config::setApiBaseUrl(server_->baseUrl());
    auto share = std::make_unique<RecordingShareFacility>();
    share_ = share.get();
    ShareFacility::install(std::move(share));
    QDir(QDir(QDir::tempPath()).filePath(QStringLiteral("kestrelle-%1").arg(::getuid()))).removeRecursively();
  }

  void cleanup() {
    delete server_;
    server_ = nullptr;
  }

  void fileNames_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("letters, digits, hyphens, underscores") << "RNT-2024_0012" << "Invoice-RNT-2024_0012.pdf";
    QTest::newRow("slash and blank") << "R/12 A" << "Invoice-R_12_A.pdf";
    QTest::newRow("letter outside ASCII") << QStringLiteral("R\u00E9f-\u0628") << "Invoice-R_f-_.pdf";
    QTest::newRow("a character outside the BMP is one character") << QStringLiteral("A\U0001F600B")
                                                                   << "Invoice-A_B.pdf";
    QTest::newRow("no way out of the folder") << "../../etc/passwd" << "Invoice-______etc_passwd.pdf";
    QTest::newRow("empty") << "" << "Invoice-.pdf";
  }
  void fileNames() {
    QFETCH(QString, number);
    QFETCH(QString, fileName);
    QCOMPARE(PdfShareService::invoiceFileName(number), fileName);
  }

  void sharesTheDownloadedPdfFromThePrivateFolder() {
    const QByteArray pdf("%PDF-1.4\n\x00\xFF binary", 18);
    server_->setReply("GET", "/api/rentals/7/pdf-a4", Reply::raw(200, "application/pdf", pdf));
    api_test::run(PdfShareService::shareRentalPdf(7, QStringLiteral("R/12 \u00E9")));

    QCOMPARE(server_->lastRequest().header("Authorization"), QByteArray("Bearer tok-123"));
    QCOMPARE(share_->requests.size(), 1);
    const ShareRequest& shared = share_->requests.first();
    const QString folder = privateTempDir();
    QCOMPARE(shared.path, QDir::toNativeSeparators(QDir(folder).filePath(QStringLiteral("Invoice-R_12__.pdf"))));
    QCOMPARE(shared.mimeType, QStringLiteral("application/pdf"));
    QCOMPARE(shared.subject, QStringLiteral("Invoice R/12 \u00E9"));
    QCOMPARE(shared.text, QStringLiteral("Invoice R/12 \u00E9"));
    QCOMPARE(readFile(shared.path), pdf);
    QVERIFY(folder.startsWith(QDir::tempPath()));
    QCOMPARE(QFileInfo(folder).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The invoice itself is readable by this user alone.
    QCOMPARE(QFile::permissions(shared.path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  }

  // At start, invoices older than a day leave the private folder; newer ones and other files stay.
  void oldInvoicesAreRemovedAtStart() {
    const QDir folder(privateTempDir());
    const QDateTime now = QDateTime::currentDateTime();
    const auto write = [&](const QString& name, const QDateTime& modified) {
      QFile f(folder.filePath(name));
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("%PDF");
      // Written out first: a flush at close would set the time again.
      QVERIFY(f.flush());
      QVERIFY(f.setFileTime(modified, QFileDevice::FileModificationTime));
      f.close();
    };
    write(QStringLiteral("Invoice-OLD.pdf"), now.addSecs(-25 * 3600));
    write(QStringLiteral("Invoice-NEW.pdf"), now.addSecs(-23 * 3600));
    write(QStringLiteral("notes.txt"), now.addDays(-30));
    QCOMPARE(PdfShareService::removeOldInvoices(now), 1);
    QCOMPARE(invoiceFiles(), QStringList{QStringLiteral("Invoice-NEW.pdf")});
    QVERIFY(QFile::exists(folder.filePath(QStringLiteral("notes.txt"))));
    QFile::remove(folder.filePath(QStringLiteral("notes.txt")));
  }

  void sharingTwiceLeavesOneFileWithTheSecondDownload() {
    server_->enqueue(Reply::raw(200, "application/pdf", "first"));
    server_->enqueue(Reply::raw(200, "application/pdf", "second"));
    api_test::run(PdfShareService::shareRentalPdf(7, "RNT-1"));
    api_test::run(PdfShareService::shareRentalPdf(7, "RNT-1"));
    QCOMPARE(invoiceFiles(), QStringList{QStringLiteral("Invoice-RNT-1.pdf")});
    QCOMPARE(readFile(share_->requests.last().path), QByteArray("second"));
  }

  void aRefusedDownloadWritesAndSharesNothing() {
    server_->setReply("GET", "/api/rentals/7/pdf-a4", Reply::raw(500, "text/html", "<html>Server Error</html>"));
    const auto failure = failureOf(PdfShareService::shareRentalPdf(7, "RNT-1"));
    QVERIFY(failure);
    QCOMPARE(failure->text(), QStringLiteral("Exception: PDF download failed: HTTP 500"));
    QCOMPARE(failure->userText(), QStringLiteral("PDF download failed: HTTP 500"));
    QVERIFY(invoiceFiles().isEmpty());
    QVERIFY(share_->requests.isEmpty());
  }

  void aLinkAtTheFileNameIsReplacedNotFollowed() {
    const QString outside = QDir(QDir::tempPath()).filePath(QStringLiteral("victim.txt"));
    QVERIFY(writeFile(outside, "keep me"));
    const QString invoice = QDir(privateTempDir()).filePath(QStringLiteral("Invoice-RNT-1.pdf"));
    QVERIFY(QFile::link(outside, invoice));
    server_->setReply("GET", "/api/rentals/7/pdf-a4", Reply::raw(200, "application/pdf", "pdf"));
    api_test::run(PdfShareService::shareRentalPdf(7, "RNT-1"));
    QCOMPARE(readFile(outside), QByteArray("keep me"));
    QVERIFY(!QFileInfo(invoice).isSymLink());
    QCOMPARE(readFile(invoice), QByteArray("pdf"));
  }

  void aFolderThatIsNotOursIsRefused_data() {
    QTest::addColumn<bool>("link");
    QTest::newRow("a link") << true;
    QTest::newRow("a file") << false;
  }
  void aFolderThatIsNotOursIsRefused() {
    QFETCH(bool, link);
    const QString folder = QDir(QDir::tempPath()).filePath(QStringLiteral("kestrelle-%1").arg(::getuid()));
    const QString elsewhere = QDir(QDir::tempPath()).filePath(QStringLiteral("elsewhere"));
    QDir().mkpath(elsewhere);
    if (link) {
      QVERIFY(QFile::link(elsewhere, folder));
    } else {
      QVERIFY(writeFile(folder, "x"));
    }
    server_->setReply("GET", "/api/rentals/7/pdf-a4", Reply::raw(200, "application/pdf", "pdf"));
    const auto failure = failureOf(PdfShareService::shareRentalPdf(7, "RNT-1"));
    QVERIFY(failure);
    QVERIFY(failure->message().startsWith(QStringLiteral("Cannot use the temporary folder")));
    QVERIFY(QDir(elsewhere).isEmpty());
    QVERIFY(share_->requests.isEmpty());
    QFile::remove(folder);
  }

  void aFolderOpenedToOthersIsClosedAgain() {
    const QString folder = privateTempDir();
    QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                              QFileDevice::ReadOther | QFileDevice::ExeOther));
    QCOMPARE(privateTempDir(), folder);
    QVERIFY(!(QFileInfo(folder).permissions() & (QFileDevice::ReadOther | QFileDevice::ExeOther)));
  }

  // A folder the file cannot be written in: the failure names the cause, not "Unknown error".
  void aFileThatCannotBeWrittenSaysWhy() {
    if (::geteuid() == 0) QSKIP("the superuser writes anywhere");
    const QString folder = privateTempDir();
    QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    server_->setReply("GET", "/api/rentals/7/pdf-a4", Reply::raw(200, "application/pdf", "pdf"));
    const auto failure = failureOf(PdfShareService::shareRentalPdf(7, "RNT-1"));
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY(failure);
    QVERIFY2(failure->userText().endsWith(QStringLiteral(": there is no permission to write the file")),
             qPrintable(failure->userText()));
    QVERIFY(share_->requests.isEmpty());
  }

  void aShareFailureReachesTheCaller() {
    share_->failure = QStringLiteral("No share sheet");
    server_->setReply("GET", "/api/rentals/7/pdf-a4", Reply::raw(200, "application/pdf", "pdf"));
    const auto failure = failureOf(PdfShareService::shareRentalPdf(7, "RNT-1"));
    QVERIFY(failure);
    QCOMPARE(failure->message(), QStringLiteral("No share sheet"));
  }

  // --- The desktop's share facility -------------------------------------------------------

  void desktopShareOpensOrSavesACopy_data() {
    QTest::addColumn<int>("choice");  // -1: no choice hook
    QTest::addColumn<bool>("opened");
    QTest::addColumn<bool>("saved");
    QTest::newRow("open with the viewer") << int(DesktopShareHooks::Choice::Open) << true << false;
    QTest::newRow("save a copy") << int(DesktopShareHooks::Choice::SaveCopy) << false << true;
    QTest::newRow("cancelled") << int(DesktopShareHooks::Choice::Cancel) << false << false;
    QTest::newRow("nobody to ask: open") << -1 << true << false;
  }
  void desktopShareOpensOrSavesACopy() {
    QFETCH(int, choice);
    QFETCH(bool, opened);
    QFETCH(bool, saved);
    const QString file = QDir(privateTempDir()).filePath(QStringLiteral("Invoice-RNT-1.pdf"));
    QVERIFY(writeFile(file, "pdf bytes"));
    const QString copy = QDir(QDir::tempPath()).filePath(QStringLiteral("copy-%1.pdf").arg(QTest::currentDataTag()));
    QFile::remove(copy);

    QStringList openedPaths;
    QList<ShareRequest> asked;
    DesktopShareHooks hooks;
    if (choice >= 0) {
      hooks.choose = [&asked, choice](ShareRequest r) -> QCoro::Task<DesktopShareHooks::Choice> {
        asked.append(r);
        co_return DesktopShareHooks::Choice(choice);
      };
    }
    hooks.saveLocation = [copy](ShareRequest) -> QCoro::Task<std::optional<QString>> { co_return copy; };
    hooks.openWithViewer = [&openedPaths](QString path) {
      openedPaths.append(path);
      return true;
    };
    auto facility = createDesktopShareFacility(hooks);
    api_test::run(facility->share(file, "application/pdf", "Invoice RNT-1", "Invoice RNT-1"));

    if (choice >= 0) {
      QCOMPARE(asked.size(), 1);
      QCOMPARE(asked.first().path, file);
      QCOMPARE(asked.first().subject, QStringLiteral("Invoice RNT-1"));
    }
    QCOMPARE(openedPaths, opened ? QStringList{file} : QStringList());
    QCOMPARE(QFileInfo::exists(copy), saved);
    if (saved) QCOMPARE(readFile(copy), QByteArray("pdf bytes"));
  }

  void desktopShareReportsAViewerThatCannotStart() {
    const QString file = QDir(privateTempDir()).filePath(QStringLiteral("Invoice-RNT-1.pdf"));
    QVERIFY(writeFile(file, "pdf"));
    DesktopShareHooks hooks;
    hooks.openWithViewer = [](QString) { return false; };
    auto facility = createDesktopShareFacility(hooks);
    const auto failure = failureOf(facility->share(file, "application/pdf", "s", "t"));
    QVERIFY(failure);
    QVERIFY(failure->message().contains(QStringLiteral("viewer")));
    QVERIFY(failureOf(facility->share(file + QStringLiteral(".missing"), "application/pdf", "s", "t")));
  }
};

int runPdfShareTests(int argc, char** argv) {
  PdfShareTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "tst_pdf_share.moc"
