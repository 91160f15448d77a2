// The donation window's and the About page's QR codes: a set address is a
// code that scans back to it; an unset one is a square that says so in words.
#include <QLabel>
#include <QWidget>
#include <filesystem>
#include <string>

#include "app/app_fixture.h"
#include "app/main_window/about_page.h"
#include "app/main_window/donation_window.h"
#include "support/code_scanner.h"

namespace trovix::testing {
namespace {

// What a phone reads from the label's picture; nothing when it finds no code.
std::optional<std::string> scan(const QLabel* label) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                     ("trovix_code_" + std::to_string(::getpid()) + ".png");
  EXPECT_TRUE(label->pixmap().save(QString::fromStdString(file.string()), "PNG"));
  std::optional<std::string> text = scanned_code(file.string());
  std::filesystem::remove(file);
  return text;
}

// The notice square: text in a band across its middle and nothing dark
// anywhere else, where a code would have its finder patterns.
void expect_notice(const QLabel* label) {
  const QImage image = label->pixmap().toImage();
  const int side = image.width();
  int inside = 0, outside = 0;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const bool dark = qGray(image.pixel(x, y)) < 0xa0;
      (y >= side * 2 / 5 && y < side * 3 / 5 ? inside : outside) += dark;
    }
  }
  EXPECT_GT(inside, 20);
  EXPECT_EQ(outside, 0);
}

TEST(CodePictures, ShowTheCodeOfASetAddressAndSayWhenItIsNotSet) {
  const std::string alipay = "https://pay.example/alipay?id=7&n=%E6%8D%90";
  const std::string account = "https://account.example/follow/trovix";
  DonationWindow donation({alipay, ""});
  QWidget about;
  build_about_page(&about, account);
  QWidget unset_about;
  build_about_page(&unset_about, "");

  struct Case {
    const char* what;
    const QLabel* label;
    QRect place;
    std::string address;
  };
  const Case cases[] = {
      {"alipay",
       donation.findChild<QLabel*>(QStringLiteral("支付宝二维码")),
       {8, 46, 180, 180},
       alipay},
      {"wechat",
       donation.findChild<QLabel*>(QStringLiteral("微信二维码")),
       {208, 46, 180, 180},
       ""},
      {"account",
       about.findChild<QLabel*>(QStringLiteral("公众号二维码")),
       {95, 72, 200, 200},
       account},
      {"unset account",
       unset_about.findChild<QLabel*>(QStringLiteral("公众号二维码")),
       {95, 72, 200, 200},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(c.label, nullptr);
    EXPECT_EQ(c.label->geometry(), c.place);
    EXPECT_EQ(c.label->pixmap().size(), c.place.size());
    if (c.address.empty()) expect_notice(c.label);
    if (code_scanner_installed()) {
      EXPECT_EQ(scan(c.label), c.address.empty() ? std::nullopt : std::optional(c.address));
    }
  }
  if (!code_scanner_installed()) {
    GTEST_SKIP() << "zbarimg (zbar-tools) is not installed: the codes were not scanned";
  }
}

}  // namespace
}  // namespace trovix::testing
