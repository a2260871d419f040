// Choosing and listing a package, and the address list's own actions.

#include "ui/windows/collect_page.h"

#include <QClipboard>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeView>
#include <QUrl>
#include <QtTest/QTest>
#include <algorithm>

#include "base/text/encoding.h"
#include "config/moving_options.h"
#include "net/network.h"
#include "tests/ui/ui_test_support.h"
#include "ui/widgets/address_list_view.h"

namespace picmove::ui {
namespace {

using testing::control;
using testing::Message;

// One rule that lists every quoted http address with its opening quote as marker, and a last rule
// (run only for protected pictures) that lists nothing.
const std::vector<std::string> kRules = {R"((["']https?://[^"'\s<>]+))", "(never-matches)"};

class CollectPageTest : public ::testing::Test {
  protected:
    CollectPageTest() {
        page.set_rule_patterns(kRules);
        page.set_url_opener([this](const QUrl& url) { opened.push_back(url); });
    }

    // Test literals are UTF-8 while a package on disk is GBK, so the content is converted before
    // it is written. A file that cannot be opened is reported, and the path is returned all the
    // same.
    QString write_package(const QString& name, const std::string& utf8_content) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        const std::string gbk = base::utf8_to_gbk(utf8_content);
        file.write(gbk.data(), static_cast<qint64>(gbk.size()));
        return path;
    }

    // Chooses the package and lists it, as the two buttons do.
    int choose_and_list(const QString& path) {
        chooser.path = path;
        control<QPushButton>(&page, "添加到列表2")->click();
        // The spy has to exist before the click that starts the listing. Its wait counts only
        // signals that arrive after it begins, which works because the end is reported through the
        // event loop and not within the click.
        QSignalSpy finished(&page, &CollectPage::listingFinished);
        control<QPushButton>(&page, "添加到列表")->click();
        EXPECT_TRUE(finished.wait(10000));
        return list().row_count();
    }

    AddressListView& list() { return *page.address_list(); }
    QString count_label() { return control<QLabel>(&page, "透明标签4")->text(); }
    // The rows as UTF-8, so that they can be compared with the literals in this source.
    std::vector<std::string> rows() {
        std::vector<std::string> texts;
        for (int i = 0; i < list().row_count(); ++i) {
            texts.push_back(base::gbk_to_utf8(list().row_text(i)));
        }
        return texts;
    }
    // Finds an entry of the list's menu by its exact text, without opening the menu.
    QAction* menu_item(const char* text) {
        for (QAction* action : page.list_menu()->actions()) {
            if (action->text() == QString::fromUtf8(text)) {
                return action;
            }
        }
        ADD_FAILURE() << "no menu item " << text;
        return nullptr;
    }

    // The page is built from the options, messages, chooser and network, so these must stay
    // declared before it.
    QTemporaryDir dir;
    config::LiveOptions options;
    testing::RecordingMessages messages;
    testing::ChosenPackage chooser;
    net::Network network{net::NetworkSettings{}};
    CollectPage page{options, messages, chooser, network, "/nonexistent/options.ini"};
    std::vector<QUrl> opened;
};

TEST_F(CollectPageTest, ChooseAndListFillsTheListTheCountAndTheLog) {
    // Four pictures give three rows: the repeated 1.jpg is dropped, while 1.JPG counts as an
    // address of its own because duplicates are compared with their letter case. The blank after
    // the quote before b.example must be gone by the time the rules run, as the first rule wants
    // http right behind the quote.
    const QString path =
        write_package(QStringLiteral("宝贝.csv"),
                      "<img src=\"http://a.example/1.jpg\"><img src=\" http://b.example/图.png\">"
                      "<img src=\"http://a.example/1.jpg\"><img src=\"http://a.example/1.JPG\">");
    EXPECT_EQ(choose_and_list(path), 3);
    EXPECT_EQ(rows(),
              (std::vector<std::string>{"\"http://a.example/1.jpg", "\"http://b.example/图.png",
                                        "\"http://a.example/1.JPG"}));
    // The row keeps the package's GBK bytes; the list shows them as text.
    EXPECT_EQ(list().row_text(1), base::utf8_to_gbk("\"http://b.example/图.png"));
    EXPECT_EQ(list().model()->index(1, 0).data().toString(),
              QStringLiteral("\"http://b.example/图.png"));
    EXPECT_EQ(count_label(), QStringLiteral("3"));
    EXPECT_EQ(control<QLineEdit>(&page, "编辑框3")->text(), QDir::toNativeSeparators(path));
    EXPECT_TRUE(control<QPushButton>(&page, "开始")->isEnabled());
    // The place is split into the name without its extension and the folder with its closing
    // separator.
    EXPECT_EQ(page.package().place.base_name, "宝贝");
    EXPECT_EQ(page.package().place.directory,
              QDir::toNativeSeparators(dir.path() + u'/').toStdString());
    // The blank is gone from the package text the page keeps, not just from the row, so the row's
    // text can be found in it.
    EXPECT_NE(page.package().text.find("\"http://b.example/"), std::string::npos);

    const QStringList log =
        control<QPlainTextEdit>(&page, "编辑框2")->toPlainText().split(u'\n', Qt::SkipEmptyParts);
    const char* expected[] = {"  开始提取待处理图片地址……", "  发现特殊代码，正在预处理……",
                              "  预处理完毕……", "  读取成功，成功提取了：  3  张不重复待处理图片"};
    // Stops the test on a wrong count, since the loop below reads four entries by index.
    ASSERT_EQ(log.size(), 4);
    for (int i = 0; i < 4; ++i) {
        // Each line begins with the date; only its year and the message at the end are compared,
        // and what stands between them is left open.
        EXPECT_TRUE(log[i].startsWith(QString::number(QDate::currentDate().year()) + u'年'));
        EXPECT_TRUE(log[i].endsWith(QString::fromUtf8(expected[i]))) << log[i].toStdString();
    }
}

TEST_F(CollectPageTest, ListingKeepsItsControlsDisabledUntilItEnds) {
    chooser.path = write_package(QStringLiteral("a.csv"), "<img src=\"http://a.example/1.jpg\">");
    page.choose_package();
    QSignalSpy finished(&page, &CollectPage::listingFinished);
    // Called directly instead of through choose_and_list, which would return only after the
    // listing had ended and hide the state in between.
    page.add_to_list();
    // The result reaches the page through its event loop, so nothing has ended yet.
    EXPECT_TRUE(page.listing());
    for (const char* name : {"超级列表框1", "添加到列表2", "添加到列表", "开始"}) {
        EXPECT_FALSE(control<QWidget>(&page, name)->isEnabled()) << name;
    }
    // The button that excludes rows is not among the locked ones and stays usable during a
    // listing.
    EXPECT_TRUE(control<QWidget>(&page, "按钮6")->isEnabled());
    ASSERT_TRUE(finished.wait(10000));
    for (const char* name : {"超级列表框1", "添加到列表2", "添加到列表", "开始"}) {
        EXPECT_TRUE(control<QWidget>(&page, name)->isEnabled()) << name;
    }
}

TEST_F(CollectPageTest, MissingPackageListsNothingAndStillEnablesStart) {
    // The file was never written. choose_and_list also expects the finishing signal, so a package
    // that cannot be read still has to end its listing in the normal way, without a message box.
    EXPECT_EQ(choose_and_list(dir.filePath(QStringLiteral("gone.csv"))), 0);
    EXPECT_EQ(count_label(), QStringLiteral("0"));
    EXPECT_TRUE(control<QPushButton>(&page, "开始")->isEnabled());
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(CollectPageTest, ChoosingClearsTheListAndCancellingChangesNothing) {
    choose_and_list(write_package(QStringLiteral("a.csv"), "<img src=\"http://a.example/1.jpg\">"));
    ASSERT_EQ(list().row_count(), 1);
    // A chooser without a path stands for a cancelled dialog; the earlier row and its count must
    // survive it.
    chooser.path.reset();
    page.choose_package();
    EXPECT_EQ(list().row_count(), 1);
    EXPECT_EQ(count_label(), QStringLiteral("1"));

    // This file does not exist and is not listed here: choosing a path is enough to empty the
    // list, before any reading.
    chooser.path = dir.filePath(QStringLiteral("b.csv"));
    page.choose_package();
    EXPECT_EQ(list().row_count(), 0);
    EXPECT_EQ(count_label(), QStringLiteral("0"));
}

TEST_F(CollectPageTest, NameWithoutExtensionInADottedFolderIsRefused) {
    // The only dot is in the folder's name. A check that looked for a dot anywhere in the path
    // would take ".files/package" for an extension and accept it.
    chooser.path = QStringLiteral("/tmp/shop.files/package");
    page.choose_package();
    EXPECT_EQ(messages.shown, (std::vector<Message>{{"提示", "请检查文件名是否正确！"}}));
    EXPECT_TRUE(control<QLineEdit>(&page, "编辑框3")->text().isEmpty());
}

TEST_F(CollectPageTest, EmptyPathBoxListsNothing) {
    // A row put in by hand shows that the click leaves the list alone when no package was chosen;
    // a listing that had started would also have written to the log.
    list().append_rows({"\"http://a.example/1.jpg"});
    QSignalSpy finished(&page, &CollectPage::listingFinished);
    control<QPushButton>(&page, "添加到列表")->click();
    EXPECT_FALSE(page.listing());
    EXPECT_EQ(list().row_count(), 1);
    EXPECT_TRUE(control<QPlainTextEdit>(&page, "编辑框2")->toPlainText().isEmpty());
}

TEST_F(CollectPageTest, ExcludeSelectedGoesByTextAndRefreshesTheCount) {
    list().append_rows({"\"http://a.example/X.jpg", "\"http://a.example/x.jpg",
                        "\"http://a.example/2.jpg", "\"http://a.example/3.jpg",
                        "\"http://a.example/4.jpg"});
    // Only the second of two rows that differ in letter case: the first from the top goes.
    list().select_row(1);
    control<QPushButton>(&page, "按钮6")->click();
    EXPECT_EQ(rows(),
              (std::vector<std::string>{"\"http://a.example/x.jpg", "\"http://a.example/2.jpg",
                                        "\"http://a.example/3.jpg", "\"http://a.example/4.jpg"}));
    EXPECT_EQ(count_label(), QStringLiteral("4"));

    // A row that stays behind can keep its selection, as the long list below shows, so x.jpg is
    // deselected first; otherwise it could go along with rows 1 and 2.
    list().clearSelection();
    list().select_row(1);
    list().select_row(2);
    menu_item("排除选中地址")->trigger();
    EXPECT_EQ(rows(),
              (std::vector<std::string>{"\"http://a.example/x.jpg", "\"http://a.example/4.jpg"}));
    EXPECT_EQ(count_label(), QStringLiteral("2"));

    // With nothing selected the button removes nothing, and the count stays as it was.
    list().clearSelection();
    control<QPushButton>(&page, "按钮6")->click();
    EXPECT_EQ(list().row_count(), 2);
    EXPECT_EQ(count_label(), QStringLiteral("2"));

    // Rows scattered over a long list, and a selected row that takes an unselected one of the same
    // text with it and stays, still selected.
    list().clear();
    std::vector<std::string> many;
    for (int i = 0; i < 40; ++i) {
        many.push_back("\"http://a.example/" + std::to_string(i) + ".jpg");
    }
    many.push_back("\"http://a.example/0.JPG");
    list().append_rows(many);
    // Selects the 20 odd rows from 1 to 39, then row 40, since the last step of 41 is cut back to
    // the end of the list. That makes 21 selected rows out of 41.
    for (int i = 1; i <= 41; i += 2) {
        list().select_row(std::min(i, 40));
    }
    control<QPushButton>(&page, "按钮6")->click();
    std::vector<std::string> left;
    // The odd rows go by their own text. The selected 0.JPG in row 40 matches 0.jpg in row 0
    // first, so row 0 goes in its stead; the even rows 2 to 38 and 0.JPG remain, 19 and 1.
    for (int i = 2; i < 40; i += 2) {
        left.push_back(many[static_cast<std::size_t>(i)]);
    }
    left.push_back(many.back());
    EXPECT_EQ(rows(), left);
    // 0.JPG has moved from row 40 to 19 and its selection moved with it.
    EXPECT_EQ(list().selected_positions(), std::vector<int>{19});
    EXPECT_EQ(count_label(), QStringLiteral("20"));

    menu_item("排除所有地址")->trigger();
    EXPECT_EQ(list().row_count(), 0);
    EXPECT_EQ(count_label(), QStringLiteral("0"));
}

TEST_F(CollectPageTest, CopyPutsTheCurrentAddressWithoutItsMarkerOnTheClipboard) {
    list().append_rows(
        {"\"http://a.example/1.jpg", base::utf8_to_gbk("#图1:1:0:|http://a.example/2.jpg")});
    // The second row is taken because it holds GBK bytes and the # marker: the clipboard must get
    // readable text, short of just that first character.
    list().setCurrentIndex(list().model()->index(1, 0));
    menu_item("复制图片地址")->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("图1:1:0:|http://a.example/2.jpg"));

    // Qt leaves the current index in place when the selection is cleared, so this shows that
    // copying goes by the selection. With none, the clipboard is emptied and does not keep the
    // former address.
    list().clearSelection();
    menu_item("复制图片地址")->trigger();
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
}

TEST_F(CollectPageTest, OpenHandsOnlyWebAddressesToTheBrowser) {
    // Only the first row begins with a web scheme once its marker is dropped. The second contains
    // an http address, but behind "p1:1:0:|", and is refused like the javascript and file ones.
    list().append_rows({"\"https://a.example/1.jpg", "#p1:1:0:|http://a.example/2.jpg",
                        "\"javascript:alert(1)", ">file:///etc/passwd"});
    list().setCurrentIndex(list().model()->index(0, 0));
    menu_item("用IE打开地图地址")->trigger();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("https://a.example/1.jpg")));

    for (int row = 1; row < 4; ++row) {
        list().setCurrentIndex(list().model()->index(row, 0));
        menu_item("用IE打开地图地址")->trigger();
    }
    // Still the one address from before; each of the three refused rows gave one message instead.
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(messages.shown.size(), 3u);
    for (const Message& message : messages.shown) {
        EXPECT_EQ(message,
                  (Message{"提示", "只能用浏览器打开以http://或https://开头的图片地址！"}));
    }
}

}  // namespace
}  // namespace picmove::ui
