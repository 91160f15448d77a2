#include "app/main_window/main_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

#include "app/common/click_label.h"
#include "app/common/form.h"
#include "app/common/gui_text.h"
#include "app/common/tab_control.h"
#include "app/main_window/donation_window.h"
#include "app/main_window/feedback_form.h"
#include "app/main_window/filter_panel.h"
#include "app/main_window/log_view.h"
#include "app/main_window/results_view.h"
#include "app/results/download_tool_tip.h"
#include "app/results/result_actions.h"
#include "app/sites/sites_page.h"
#include "search/engine_sites.h"
#include "web/codec.h"

namespace trovix {

namespace {

// The engines with the merged list's layout added to the built-in rows; the
// defined engines stay defined, with their numbers.
EngineList with_merged_layout(const EngineList& engines) {
  std::vector<const EngineRow*> rows;
  for (const EngineRow* row : engines.rows())
    if (!engines.is_defined(row)) rows.push_back(row);
  rows.push_back(&kMergedRow);
  return EngineList(std::move(rows), engines.defined());
}

const QString kPlaceholder = from_utf8(kKeywordPlaceholder);
const QString kMessageTitle = QStringLiteral("信息：");

}  // namespace

void KeywordCopy::set(std::string gbk) {
  std::lock_guard lock(mutex_);
  gbk_ = std::move(gbk);
}

std::string KeywordCopy::get() const {
  std::lock_guard lock(mutex_);
  return gbk_;
}

MainWindow::MainWindow(ServiceAddresses addresses, const EngineList& engines, QWidget* parent)
    : QWidget(parent),
      addresses_(std::move(addresses)),
      engines_(engines),
      layouts_(with_merged_layout(engines_)),
      hooks_(real_desktop_hooks(this)),
      results_(std::make_unique<MemoryResultsList>()),
      log_(std::make_unique<SearchLog>()),
      keyword_(std::make_shared<KeywordCopy>()) {
  controller_ = std::make_unique<SearchController>(*results_, *log_, addresses_);
  all_search_ = std::make_unique<AllEnginesSearch>(*results_, *log_, addresses_, engines_);

  setWindowTitle(QStringLiteral("TrovixV1.1.5  by：Qelmar"));
  // The form's 1 056 × 553 counts the frame on the original platform; here the
  // window manager adds its own, so the client area ends at the status bar.
  setFixedSize(1056, 539);
  move(50, 50);

  tabs_ = place<TabControl>(this, u"高级选择夹1", {0, 0, 1056, 480});
  QWidget* work =
      tabs_->add_page(QStringLiteral("工作面板"), QStringLiteral("将在这里搜索需要的内容！"));
  QWidget* about = tabs_->add_page(QStringLiteral("关于软件"),
                                   QStringLiteral("在这里你将了解软件各方面及作者~"));
  QWidget* sites = tabs_->add_page(QStringLiteral("站点设置"),
                                   QStringLiteral("在这里设置、检测各搜索引擎的站点地址"));
  work_ = build_work_page(work, engines_);
  about_ = build_about_page(about, addresses_.wechat_account_code);
  tabs_->show_page(QStringLiteral("工作面板"));

  notice_ = build_notice_bar(this);
  status_bar_ = place<StatusBar>(this, u"状态条1", {0, 519, 1052, 20});
  menus_ = make_popup_menus(this);

  model_ = new ResultsModel(*results_, this);
  new ResultsViewBinding(*results_, model_, work_.results);
  log_mirror_ = new LogMirror(*log_, work_.log_box);
  // Both stores call these on the writer's thread; the views catch up on ours.
  results_->set_listener([this](ListChange change, int row) {
    model_->note_change(change, row);
    std::shared_ptr<const ListObserver> observer;
    {
      std::lock_guard lock(observer_mutex_);
      observer = list_observer_;
    }
    if (observer && *observer) (*observer)(change, row);
  });
  log_->set_listener([this](bool) { log_mirror_->note_change(); });
  keyword_->set(to_gbk(work_.keyword_box->text()));
  hooks_.run_tip_window = [this](QWidget* parent) {
    run_download_tool_tip(addresses_, hooks_, parent);
  };
  feedback_ = new FeedbackForm(
      about_, FeedbackService{addresses_.form_service, addresses_.form_token}, hooks_, this);

  SitesPage::Parts sites_parts;
  sites_parts.page = sites;
  sites_parts.hooks = &hooks_;
  sites_parts.engines = &engines_;
  sites_parts.addresses_in_use = [this]() -> const ServiceAddresses& { return addresses_; };
  sites_parts.use_addresses = [this](ServiceAddresses a) { replace_addresses(std::move(a)); };
  sites_ = new SitesPage(std::move(sites_parts), this);

  wire_handlers();
}

MainWindow::~MainWindow() {
  // Workers first: after this no engine writes, so the listeners can go.
  all_search_.reset();
  controller_.reset();
  results_->set_listener({});
  log_->set_listener({});
  // It reads the page's controls on every change: gone before they are.
  delete remembered_;
  remembered_ = nullptr;
  // The widgets and the model read the stores, which are members and die
  // before QWidget's destructor would delete its children: delete them now.
  const QObjectList owned = children();
  for (QObject* child : owned) delete child;
}

void MainWindow::wire_handlers() {
  connect(work_.keyword_box, &QLineEdit::textChanged, this,
          [this](const QString& text) { keyword_->set(to_gbk(text)); });
  work_.keyword_box->installEventFilter(this);
  // Enter in the keyword box is the Search button (a choice in the history
  // list takes the first Enter).
  connect(work_.keyword_box, &QLineEdit::returnPressed, this, [this] {
    if (work_.search_button->isEnabled()) search();
  });
  connect(work_.search_button, &QPushButton::clicked, this, &MainWindow::search);
  connect(work_.pause_button, &QPushButton::clicked, this, &MainWindow::pause);
  connect(work_.usage_note, &ClickLabel::pressed, this, [this] {
    hooks_.message(
        QMessageBox::Information, QStringLiteral("温馨提示："),
        QStringLiteral("软件内置6种搜索引擎，4个种子搜索引擎，2个网盘搜索引擎，不同引擎搜索的"
                       "内容不同，如果您对某一引擎搜索结果不满意可尝试不同引擎搜索结果！"));
  });
  for (ClickLabel* picture : work_.website_pictures) {
    connect(picture, &ClickLabel::pressed, this, [this] { open_address(addresses_.website); });
  }
  connect(about_.group_join_picture, &ClickLabel::pressed, this,
          [this] { open_address(addresses_.group_join); });
  connect(about_.share_button, &QPushButton::clicked, this,
          [this] { open_address(addresses_.share_page); });
  connect(about_.donate_button, &QPushButton::clicked, this, &MainWindow::open_donation_window);
  connect(status_bar_, &StatusBar::pressed, this, &MainWindow::open_donation_window);
  ResultActions::Parts parts;
  parts.window = this;
  parts.view = work_.results;
  parts.normal_menu = menus_.normal;
  parts.torrent_menu = menus_.torrent;
  parts.results = results_.get();
  parts.log = log_.get();
  parts.addresses = &addresses_;
  parts.hooks = &hooks_;
  parts.engines = &layouts_;
  parts.checked_engine = [this] { return checked_layout(); };
  parts.merged_menu = menus_.merged;
  parts.merged_sources = [this](int row_id) { return all_search_->sources_of(row_id); };
  auto* filter = new FilterPanel({&work_, &layouts_, results_.get(), model_, &hooks_}, this);
  parts.shown_filter = [filter] { return filter->filter(); };
  actions_ = new ResultActions(std::move(parts));
  if (QAction* exit = PopupMenus::item(menus_.tray, QStringLiteral("退出软件"))) {
    connect(exit, &QAction::triggered, this, [this] {
      if (sites_->may_leave(QStringLiteral("退出软件"))) QCoreApplication::exit(0);
    });
  }
  // The sites page reads the file when first shown; leaving it with unsaved
  // changes asks first and stays on it when told to.
  connect(tabs_, &TabControl::page_changed, this,
          [this](const QString& shown, const QString& left) {
            const QString sites = QStringLiteral("站点设置");
            if (shown == sites && !sites_->loaded() && !sites_->busy()) sites_->reload();
            if (left == sites && shown != sites && !sites_->may_leave(QStringLiteral("离开本页"))) {
              QMetaObject::invokeMethod(
                  this, [this, sites] { tabs_->show_page(sites); }, Qt::QueuedConnection);
            }
          });
}

const EngineRow* MainWindow::checked_engine() const {
  return trovix::checked_engine(work_, engines_);
}

bool MainWindow::all_engines_checked() const { return trovix::all_engines_checked(work_); }

const EngineRow* MainWindow::checked_layout() const {
  return all_engines_checked() ? &kMergedRow : checked_engine();
}

void MainWindow::search() {
  // A search that asks for the button after a newer one has started must
  // not give it back: each request names the search it comes from.
  const std::uint64_t generation = ++search_generation_;
  SearchCommandUi ui;
  ui.keyword_box_text = keyword_->get();
  ui.engine = checked_engine();
  if (test_engine_ && ui.engine != nullptr) ui.engine = engines_.by_number(0);
  ui.disable_search_button = [this] { work_.search_button->setEnabled(false); };
  ui.hooks.keyword = [keyword = keyword_] { return keyword->get(); };
  ui.hooks.ended = [this, generation, log = log_.get(),
                    engine = ui.engine](const SearchOutcome& outcome) {
    // A search on an engine still on its placeholder ends with a line that
    // says where its site is set, after the engine's own last line.
    if (outcome.ending == SearchEnding::site_not_set && engine != nullptr)
      log->append(unconfigured_site_line(*engine));
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
          if (generation == search_generation_) work_.search_button->setEnabled(true);
        },
        Qt::QueuedConnection);
  };
  if (controller_stale_) {
    // The old controllers stop their searches (if any) and join them as they go.
    controller_ = std::make_unique<SearchController>(*results_, *log_, addresses_);
    all_search_ = std::make_unique<AllEnginesSearch>(*results_, *log_, addresses_, engines_);
    controller_stale_ = false;
  }
  // Whichever kind of search runs, a new one replaces it: nothing of the old
  // one lands after this, and the command counts the columns only then.
  all_search_->supersede();
  if (all_engines_checked()) {
    ui.start_instead = [this, generation] {
      AllEnginesHooks hooks;
      hooks.keyword = [keyword = keyword_] { return keyword->get(); };
      // Once, when the last engine has ended (the summary is in the log).
      hooks.ended = [this, generation](const AllEnginesOutcome&) {
        QMetaObject::invokeMethod(
            this,
            [this, generation] {
              if (generation == search_generation_) work_.search_button->setEnabled(true);
            },
            Qt::QueuedConnection);
      };
      return all_search_->start({}, std::move(hooks));
    };
  }

  switch (search_command(*controller_, *results_, *log_, ui)) {
    case SearchCommandResult::started:
      if (remembered_ != nullptr) remembered_->record(work_.keyword_box->text());
      break;
    case SearchCommandResult::keyword_missing:
      hooks_.message(QMessageBox::Critical, kMessageTitle, QStringLiteral("请先输入搜索内容！"));
      work_.keyword_box->clear();
      break;
    case SearchCommandResult::no_engine:
      // The columns are gone and the button stays disabled until Pause.
      hooks_.message(QMessageBox::Critical, kMessageTitle, QStringLiteral("请先选择搜索引擎！"));
      break;
  }
}

void MainWindow::remember(RememberedFiles files, RememberedState::Log log) {
  delete remembered_;
  remembered_ = new RememberedState(work_, engines_, std::move(files), std::move(log), this);
}

void MainWindow::replace_addresses(ServiceAddresses addresses) {
  addresses_ = std::move(addresses);
  controller_stale_ = true;
}

void MainWindow::closeEvent(QCloseEvent* event) {
  const bool unsaved_sites = sites_->draft() != nullptr && sites_->draft()->changed();
  if (!unsaved_sites) {
    QWidget::closeEvent(event);
    return;
  }
  // The question runs an event loop of its own while this window is still on
  // screen, and the program's ending looks at the window in that loop. So
  // this close is refused either way; once the user agrees, the window is
  // closed anew with nothing left to ask, and that close ends the program as
  // any close of the main window does (the exit link first).
  event->ignore();
  if (sites_->may_leave(QStringLiteral("退出软件")))
    QMetaObject::invokeMethod(
        this, [this] { close(); }, Qt::QueuedConnection);
}

void MainWindow::pause() {
  controller_->pause();
  all_search_->pause();
  work_.search_button->setEnabled(true);
}

void MainWindow::set_list_observer(ListObserver observer) {
  auto shared = observer ? std::make_shared<const ListObserver>(std::move(observer)) : nullptr;
  std::lock_guard lock(observer_mutex_);
  list_observer_ = std::move(shared);
}

void MainWindow::open_address(const std::string& gbk_address) {
  hooks_.open_address(from_gbk(gbk_address));
}

void MainWindow::open_donation_window() {
  DonationWindow window({addresses_.alipay_donation_code, addresses_.wechat_donation_code}, this);
  window.exec();
}

void MainWindow::flush_views() {
  model_->catch_up();
  log_mirror_->catch_up();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == work_.keyword_box && event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    // Only the exact placeholder is cleared; nothing ever puts it back.
    if (work_.keyword_box->text() == kPlaceholder) work_.keyword_box->clear();
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace trovix
