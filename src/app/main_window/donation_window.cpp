/*
 * Lays out the modal, fixed-size donation dialog: two captions above two 180-pixel QR pictures
 * made from the given codes, then two centred lines of thanks.
 */
#include "app/main_window/donation_window.h"

#include <QLabel>

#include "app/common/form.h"
#include "app/common/pictures.h"

namespace trovix {

namespace {

void centred_label(QWidget* parent, const QString& text, const QRect& rect) {
  place<QLabel>(parent, {}, rect, text)->setAlignment(Qt::AlignCenter);
}

}  // namespace

DonationWindow::DonationWindow(const DonationCodes& codes, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("捐赠窗口"));
  setWindowTitle(QStringLiteral("捐赠作者（作者承诺永久免费）"));
  // A fixed size keeps the absolute positions valid: the pictures at x 8 and 208, each 180 wide,
  // end at 188 and 388, inside the 406-pixel width.
  setFixedSize(406, 323);
  setModal(true);

  centred_label(this, QStringLiteral("支付宝捐赠"), {48, 8, 88, 32});
  centred_label(this, QStringLiteral("微信捐赠"), {272, 8, 80, 32});
  place<QLabel>(this, u"支付宝二维码", {8, 46, 180, 180})
      ->setPixmap(code_picture(180, codes.alipay));
  place<QLabel>(this, u"微信二维码", {208, 46, 180, 180})
      ->setPixmap(code_picture(180, codes.wechat));
  centred_label(this, QStringLiteral("您的支持是小编前进最大的动力！"), {90, 237, 232, 30});
  centred_label(this, QStringLiteral("金额不限，纯属自愿！"), {131, 270, 144, 24});
}

}  // namespace trovix
