// What the desktop's handler receives from the platform's shell open: a file
// that is there as its file URL, a web address as it is, and nothing at all
// for a document that is not there, so the caller can tell the user (the
// handler itself runs detached, where a failure goes unseen). The handler is
// replaced by a recorder for the URL schemes involved.
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <QUrl>

#include "ui/qt/QtPlatform.h"

namespace lorvik::test {

class UrlRecorder : public QObject {
  Q_OBJECT
 public:
  QStringList urls;
 public slots:
  void Open(const QUrl& url) { urls << url.toString(QUrl::FullyEncoded); }
};

namespace {

class ShellOpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    folder = dir.path().toStdString() + "/";
    for (const char* scheme : {"file", "http", "https"}) QDesktopServices::setUrlHandler(scheme, &recorder, "Open");
  }
  void TearDown() override {
    for (const char* scheme : {"file", "http", "https"}) QDesktopServices::unsetUrlHandler(scheme);
  }
  void Make(const QString& name) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  QString FileUrl(const QString& encodedName) const { return "file://" + dir.path() + "/" + encodedName; }

  QTemporaryDir dir;
  std::string folder;
  UrlRecorder recorder;
  QtPlatform platform;
};

TEST_F(ShellOpenTest, ADocumentThatIsThereReachesTheHandlerAsOneFileUrl) {
  Make("Bericht 2003.pdf");
  Make("a; rm -rf ~ $(id).pdf");
  Make(QString::fromUtf8("M\xC3\xBCller.txt"));
  struct Case {
    std::string target;
    QString url;
  } cases[] = {
      {folder + "Bericht 2003.pdf", FileUrl("Bericht%202003.pdf")},
      {"Bericht 2003.pdf", FileUrl("Bericht%202003.pdf")},  // from the working folder
      {"file://" + folder + "Bericht%202003.pdf", FileUrl("Bericht%202003.pdf")},
      {"file:" + folder + "Bericht 2003.pdf", FileUrl("Bericht%202003.pdf")},
      {folder + "a; rm -rf ~ $(id).pdf", FileUrl("a;%20rm%20-rf%20~%20$(id).pdf")},
      // A sheet file named in UTF-8, handed over as an encoded file URL.
      {"file://" + folder + "M%C3%BCller.txt", FileUrl("M%C3%BCller.txt")},
  };
  for (const Case& c : cases) {
    recorder.urls.clear();
    EXPECT_TRUE(platform.ShellOpen(c.target, folder)) << c.target;
    EXPECT_EQ(recorder.urls, QStringList{c.url}) << c.target;
  }
}

TEST_F(ShellOpenTest, AWebAddressReachesTheHandlerAsItIs) {
  EXPECT_TRUE(platform.ShellOpen("https://example.org/archiv/bericht.html", folder));
  EXPECT_TRUE(platform.ShellOpen("www.example.org", ""));
  EXPECT_EQ(recorder.urls, (QStringList{"https://example.org/archiv/bericht.html", "http://www.example.org"}));
}

TEST_F(ShellOpenTest, ADocumentThatIsNotThereIsRefusedBeforeTheHandler) {
  for (const std::string& missing :
       {std::string("C:\\Dokumente\\Bericht 2003.pdf"), "file://" + folder + "fehlt.pdf", "FILE:" + folder + "fehlt.pdf",
        folder + "fehlt.pdf", std::string("fehlt.pdf"), std::string("file://server/freigabe/a.pdf"),
        std::string("  \r\n")})
    EXPECT_FALSE(platform.ShellOpen(missing, folder)) << missing;
  EXPECT_TRUE(recorder.urls.isEmpty()) << recorder.urls.join(" ").toStdString();
}

}  // namespace
}  // namespace lorvik::test

#include "shell_open_test.moc"
