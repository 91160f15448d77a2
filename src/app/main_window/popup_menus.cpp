/*
 * Builds the main window's four popup menus from fixed caption lists and finds an item in a menu
 * by its caption. Each menu takes its name, and each action its caption, as object name, so both
 * can be found by name as well as by shown text.
 */
#include "app/main_window/popup_menus.h"

#include <QAction>
#include <QMenu>
#include <initializer_list>

namespace trovix {

namespace {

// The menu is created as a child of `owner` and is deleted with it.
QMenu* make_menu(QWidget* owner, const QString& name, std::initializer_list<QString> items) {
  auto* menu = new QMenu(name, owner);
  menu->setObjectName(name);
  for (const QString& caption : items) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(caption);
  }
  return menu;
}

}  // namespace

// Compares the shown text exactly and returns the first match; a null menu or an absent caption
// gives nullptr.
QAction* PopupMenus::item(QMenu* menu, const QString& caption) {
  if (menu == nullptr) return nullptr;
  for (QAction* action : menu->actions()) {
    if (action->text() == caption) return action;
  }
  return nullptr;
}

PopupMenus make_popup_menus(QWidget* owner) {
  PopupMenus menus;
  menus.normal =
      make_menu(owner, QStringLiteral("普通右击"),
                {QStringLiteral("分享好友"), QStringLiteral("复制链接"), QStringLiteral("打开链接"),
                 QStringLiteral("导出excle数据"), QStringLiteral("导出TXT文本")});
  menus.torrent = make_menu(owner, QStringLiteral("torrent右击"), {QStringLiteral("打开种子")});
  menus.merged = make_menu(
      owner, QStringLiteral("合并右击"),
      {QStringLiteral("分享好友"), QStringLiteral("复制链接"), QStringLiteral("打开链接"),
       QStringLiteral("打开种子"), QStringLiteral("导出excle数据"), QStringLiteral("导出TXT文本")});
  menus.tray = make_menu(owner, QStringLiteral("缩小菜单"),
                         {QStringLiteral("显示面板"), QStringLiteral("退出软件")});
  return menus;
}

}  // namespace trovix
