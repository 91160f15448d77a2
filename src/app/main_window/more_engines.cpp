#include "app/main_window/more_engines.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QFontMetrics>
#include <QRadioButton>
#include <algorithm>

#include "app/common/form.h"
#include "definitions/engine_folders.h"

namespace trovix {

namespace {

// The strip above the results list, right of the main tabs and left of the
// side panel (which starts at 832): free on the described form.
constexpr QRect kChoicePlace{566, 1, 84, 22};
constexpr QRect kListPlace{652, 1, 178, 22};
constexpr int kLongestCaption = 360;  // pixels of a caption in the drop-down

QString caption_of(const EngineRow& row) {
  return QString::fromUtf8(row.caption.data(), static_cast<qsizetype>(row.caption.size()));
}

QString key_of(const EngineRow& row) {
  return QString::fromUtf8(row.services_key.data(),
                           static_cast<qsizetype>(row.services_key.size()));
}

}  // namespace

void build_more_engines(QWidget* page, const EngineList& engines, WorkPage& work) {
  work.more_engines =
      place<QRadioButton>(page, u"更多引擎", kChoicePlace, QStringLiteral("更多引擎"));
  work.defined_engines = place<QComboBox>(page, u"更多引擎列表", kListPlace);
  work.defined_engines->setAccessibleName(QStringLiteral("更多引擎列表"));
  if (!work.engines.empty())
    if (QButtonGroup* group = work.engines.front()->group()) group->addButton(work.more_engines);

  const std::vector<const EngineRow*>& defined = engines.defined();
  // A caption is the definition's to choose: a long one is cut in the middle
  // so the drop-down stays within the window; the tip says it all.
  const QFontMetrics metrics(work.defined_engines->font());
  for (const EngineRow* row : defined) {
    work.defined_engines->addItem(
        metrics.elidedText(caption_of(*row), Qt::ElideMiddle, kLongestCaption));
    work.defined_engines->setItemData(
        work.defined_engines->count() - 1,
        caption_of(*row) + QStringLiteral("（") + key_of(*row) + QStringLiteral("）"),
        Qt::ToolTipRole);
  }
  if (defined.empty()) {
    const QString tip =
        QStringLiteral("还没有可用的引擎定义：把定义文件（*.toml）放进 ") +
        QString::fromLocal8Bit(user_engines_folder()) +
        QStringLiteral("，或启动时用 --engines 文件夹 指定；有问题的定义列在“站点设置”页");
    for (QWidget* control :
         std::initializer_list<QWidget*>{work.more_engines, work.defined_engines}) {
      control->setEnabled(false);
      control->setToolTip(tip);
    }
    work.defined_engines->setPlaceholderText(QStringLiteral("（没有定义的引擎）"));
    return;
  }
  work.more_engines->setToolTip(
      QStringLiteral("用右边选中的、由定义文件描述的引擎搜索（共 %1 个）").arg(defined.size()));
  work.defined_engines->setToolTip(QStringLiteral("由定义文件描述的引擎"));
  // Picking an engine in the list means searching with it.
  QObject::connect(work.defined_engines, &QComboBox::activated, work.more_engines,
                   [button = work.more_engines] { button->setChecked(true); });
}

const EngineRow* checked_defined_engine(const WorkPage& page, const EngineList& engines) {
  if (page.more_engines == nullptr || !page.more_engines->isChecked()) return nullptr;
  const int index = page.defined_engines->currentIndex();
  const std::vector<const EngineRow*>& defined = engines.defined();
  if (index < 0 || index >= static_cast<int>(defined.size())) return nullptr;
  return defined[static_cast<std::size_t>(index)];
}

bool choose_defined_engine(const WorkPage& page, const EngineList& engines, const EngineRow* row) {
  const std::vector<const EngineRow*>& defined = engines.defined();
  const auto at = std::find(defined.begin(), defined.end(), row);
  if (page.more_engines == nullptr || at == defined.end()) return false;
  page.defined_engines->setCurrentIndex(static_cast<int>(at - defined.begin()));
  page.more_engines->setChecked(true);
  return true;
}

}  // namespace trovix
