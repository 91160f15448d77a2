// A tab control whose pages cover the whole control, tab strip included, so
// that a page's controls are placed relative to the control's own corner (the
// main window's list starts just under the strip, the side panel sits beside it).
// Pages are known by their captions: code finds and shows a page by its name,
// never by its place in the strip.
#pragma once

#include <QString>
#include <QWidget>
#include <vector>

class QTabBar;

namespace trovix {

class TabControl : public QWidget {
  Q_OBJECT
 public:
  explicit TabControl(QWidget* parent = nullptr);

  // Adds a page after the others and returns it; place its children with
  // absolute positions. The caption is the page's name.
  QWidget* add_page(const QString& caption, const QString& tooltip = {});
  // The page of that name, or null.
  QWidget* page(const QString& name) const;
  // Shows the page of that name as a click on its tab would; false (and
  // nothing changes) when there is none.
  bool show_page(const QString& name);
  QString current_page_name() const { return current_; }
  QTabBar* tab_bar() const { return bar_; }

 signals:
  // Another page is shown, by a click or by show_page; `left` is the one shown before.
  void page_changed(const QString& shown, const QString& left);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Page {
    QString name;
    QWidget* widget;
  };
  void tab_changed(int index);
  void show_only(int index);

  QTabBar* bar_;
  std::vector<Page> pages_;
  QString current_;
};

}  // namespace trovix
