// The donation window: two payment QR codes and a few words of thanks.
// It has no behaviour of its own; the user closes it.
#pragma once

#include <QDialog>
#include <string>

namespace trovix {

// The addresses the two pictures carry as QR codes; an empty one is not set,
// and its picture says so.
struct DonationCodes {
  std::string alipay;
  std::string wechat;
};

class DonationWindow : public QDialog {
  Q_OBJECT
 public:
  explicit DonationWindow(const DonationCodes& codes, QWidget* parent = nullptr);
};

}  // namespace trovix
