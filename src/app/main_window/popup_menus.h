// The main window's popup menus. They are shown at the cursor, never as
// a menu bar; the result actions and the tray connect to their items.
#pragma once

#include <QString>

class QAction;
class QMenu;
class QWidget;

namespace trovix {

struct PopupMenus {
  QMenu* normal = nullptr;   // "普通右击": the list's menu for engines 1, 2, 4, 5, 6
  QMenu* torrent = nullptr;  // "torrent右击": the list's menu for engine 3
  // "合并右击": the list's menu with "全部引擎" checked; 复制链接 and 打开链接
  // offer each source's link of a row several engines listed.
  QMenu* merged = nullptr;
  QMenu* tray = nullptr;  // "缩小菜单": the notification-area menu

  // The item with that caption in that menu, or nullptr.
  static QAction* item(QMenu* menu, const QString& caption);
};

// Creates the menus as children of `owner`.
PopupMenus make_popup_menus(QWidget* owner);

}  // namespace trovix
