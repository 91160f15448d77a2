// Editing the services file: refused addresses, the rewrite that changes only
// the keys it is given, the atomic save with its refusals, and the draft the
// sites page edits.
#include "sites/services_edit.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "sites/service_addresses.h"
#include "sites/services_file.h"
#include "sites/sites_draft.h"
#include "sites/sites_fixture.h"

namespace trovix {
namespace {

namespace fs = std::filesystem;
using testing::first_site;
using testing::six_draft_sites;
using testing::six_site_defaults;

// A unique scratch folder per test whose destructor puts back the owner's rights on the folder
// before removing it, so a folder a test left without write or search rights can still be emptied.
// The error_code overloads keep the destructor from throwing.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "trovix-edit-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::error_code error;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(path_, error);
  }
  // The name may contain subfolders that do not exist yet, which is how the save tests ask for
  // folders to be created.
  std::string file(const std::string& name) const { return (fs::path(path_) / name).string(); }

 private:
  std::string path_;
};

// The whole file as raw bytes, with no line-end translation, so CRLF and byte-order marks can be
// compared exactly.
std::string read_text(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream buffer;
  buffer << file.rdbuf();
  return buffer.str();
}

// Truncates and writes the bytes unchanged; used to stand in for an edit made outside the program.
void write_text(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

TEST(ServicesEdit, RefusesWhatIsNoSiteAddress) {
  struct Case {
    const char* text;
    const char* refusal_part;  // nullptr: accepted
  } cases[] = {
      {"http://127.0.0.1:8080/e1/", nullptr},
      {"HTTPS://a.example", nullptr},
      {"http://xn--fiqs8s.example/", nullptr},
      {"", "空"},
      {"ftp://a.example/", "http://"},
      {"a.example", "http://"},
      {"http://a.example/x y", "空格"},
      {"http://a.example/\"x\"", "引号"},
      {"http://a.example/'x'", "引号"},
      {"http://a.example/\x01", "控制字符"},
      {"http://中国.example/", "xn--"},
      {"http://a.example/中文", "百分号"},
      {"http://", "主机名"},
      {"http:///path", "主机名"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // An empty optional means the address is accepted; otherwise it holds the refusal text, of
    // which the test checks only one fragment.
    const std::optional<std::string> refusal = address_refusal(c.text);
    if (c.refusal_part == nullptr) {
      // The streamed *refusal is evaluated only when the expectation fails, that is, only when a
      // refusal is present.
      EXPECT_FALSE(refusal) << *refusal;
    } else {
      ASSERT_TRUE(refusal);
      EXPECT_NE(refusal->find(c.refusal_part), std::string::npos) << *refusal;
    }
  }
}

TEST(ServicesEdit, WritesAddressesAsEachEngineJoinsThem) {
  // Engines 1, 2 and 4 join paths after a "/", the others put it in the path.
  EXPECT_EQ(site_as_joined("http://engine1.invalid/", "http://h:1/e1"), "http://h:1/e1/");
  // When the built-in address ends in "/", one is added if missing and kept if present.
  EXPECT_EQ(site_as_joined("http://engine1.invalid/", "http://h:1/e1/"), "http://h:1/e1/");
  EXPECT_EQ(site_as_joined("http://engine3.invalid", "http://h:1/e3/"), "http://h:1/e3");
  EXPECT_EQ(site_as_joined("http://engine3.invalid", "http://h//"), "http://h");
  // With no built-in address to copy, the address is written as given.
  EXPECT_EQ(site_as_joined("", "http://h/info/"), "http://h/info/");
}

TEST(ServicesEdit, RewriteKeepsEverythingItIsNotAskedToChange) {
  // A value replaces the key's line or adds one; std::nullopt deletes the key's lines.
  const std::vector<KeyChange> changes = {
      {"sites", "engine1", "http://new/e1/ http://mirror/e1/"},
      {"sites", "engine3", std::nullopt},
      {"sites", "engine5", "http://new/e5"},
      {"server", "info_page", "http://new/info"},
  };
  struct Case {
    const char* name;
    std::string before;
    std::string after;
  } cases[] = {
      {"comments, blanks, unknown keys and sections, inline comments",
       "# my sites\n\n[sites]\nengine1 = http://old/e1/   ; the fast one\n"
       "engine3=http://old/e3\n; engine4 = later\nengine2 = http://keep/\n\n"
       "[mine]\nfoo = bar\n",
       "# my sites\n\n[sites]\nengine1 = http://new/e1/ http://mirror/e1/   ; the fast one\n"
       "; engine4 = later\nengine2 = http://keep/\nengine5 = http://new/e5\n\n"
       "[mine]\nfoo = bar\n\n[server]\ninfo_page = http://new/info\n"},
      {"CRLF line ends and a byte-order mark",
       "\xEF\xBB\xBF[sites]\r\nengine1 = x\r\n[server]\r\ncounter = c\r\n",
       "\xEF\xBB\xBF[sites]\r\nengine1 = http://new/e1/ http://mirror/e1/\r\n"
       "engine5 = http://new/e5\r\n[server]\r\ncounter = c\r\ninfo_page = http://new/info\r\n"},
      {"an empty file", "",
       "[sites]\nengine1 = http://new/e1/ http://mirror/e1/\nengine5 = http://new/e5\n\n"
       "[server]\ninfo_page = http://new/info\n"},
      {"a last line without its end and a key written twice",
       "[server]\ninfo_page = a\n[sites]\nengine1 = a\nengine1 =",
       "[server]\ninfo_page = http://new/info\n[sites]\n"
       "engine1 = http://new/e1/ http://mirror/e1/\nengine1 = http://new/e1/ http://mirror/e1/\n"
       "engine5 = http://new/e5\n"},
  };
  // The cases show the rules: a changed key keeps its place and its inline comment; a deleted
  // key's line goes; a new key goes after its section's last line, before any blank line; a
  // missing section is appended, after a blank line if the file had text; the file's line ends and
  // mark are kept; each copy of a twice-written key changes; a last line gets its end.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string after = rewrite_services_text(c.before, changes);
    EXPECT_EQ(after, c.after);
    // What the program reads from the new text is what was asked for.
    ServiceAddresses read = six_site_defaults();
    // The new text read back must give exactly the requested values: engine3 falls back to the
    // defaults once its key is gone.
    parse_service_addresses(after, "f", read);
    EXPECT_EQ(read.site_addresses("engine1"),
              (std::vector<std::string>{"http://new/e1/", "http://mirror/e1/"}));
    EXPECT_EQ(read.site_addresses("engine3"), six_site_defaults().site_addresses("engine3"));
    EXPECT_EQ(read.info_page, "http://new/info");
  }
}

TEST(ServicesEdit, SaveCreatesTheFolderAndFileAndRefusesAfterAnOutsideEdit) {
  TempFolder folder;
  const std::string path = folder.file("deep/er/services.ini");
  // A snapshot of a file that does not exist records that, so the save knows to create it.
  const ServicesSnapshot missing = read_services_snapshot(path);
  EXPECT_FALSE(missing.exists);
  // The save creates the missing "deep/er" folders as well as the file.
  const SaveResult created = save_services_file(missing, {{"sites", "engine2", "http://a/"}});
  ASSERT_TRUE(created.saved) << created.error;
  EXPECT_EQ(read_text(path), "[sites]\nengine2 = http://a/\n");
  // The returned snapshot holds the text just written, ready to be the base of the next save.
  EXPECT_EQ(created.snapshot.text, read_text(path));

  // Someone edits the file after it was read: the save says so and writes nothing.
  write_text(path, "[sites]\nengine2 = http://theirs/\n");
  // The file no longer matches the snapshot it was read into, so the save is refused with a
  // message containing the checked fragment and the outside edit is kept.
  const SaveResult refused =
      save_services_file(created.snapshot, {{"sites", "engine2", "http://b/"}});
  EXPECT_FALSE(refused.saved);
  EXPECT_NE(refused.error.find("改过"), std::string::npos) << refused.error;
  EXPECT_EQ(read_text(path), "[sites]\nengine2 = http://theirs/\n");
  // No temporary file is left beside it.
  EXPECT_EQ(
      std::distance(fs::directory_iterator(fs::path(path).parent_path()), fs::directory_iterator()),
      1);
}

TEST(ServicesEdit, ARefusedWriteLeavesTheOldFileWhole) {
  TempFolder folder;
  const std::string old_text = "# keep me\n[sites]\nengine1 = http://old/\n";
  const std::string path = folder.file("services.ini");
  write_text(path, old_text);
  const ServicesSnapshot read = read_services_snapshot(path);
  const std::vector<KeyChange> change = {{"sites", "engine1", "http://new/"}};

  // A file marked read-only is left alone, whoever may write it.
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read);
  SaveResult result = save_services_file(read, change);
  EXPECT_FALSE(result.saved);
  EXPECT_NE(result.error.find("只读"), std::string::npos) << result.error;
  EXPECT_EQ(read_text(path), old_text);
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);

  // A folder that cannot be made (a file stands in its place).
  const std::string blocked = folder.file("services.ini/inner.ini");
  result = save_services_file(read_services_snapshot(blocked), change);
  EXPECT_FALSE(result.saved);
  EXPECT_NE(result.error.find(folder.file("services.ini")), std::string::npos) << result.error;
  EXPECT_EQ(read_text(path), old_text);
  // The folder still holds only services.ini: a failed save leaves no temporary or partial
  // entries.
  EXPECT_EQ(
      std::distance(fs::directory_iterator(fs::path(path).parent_path()), fs::directory_iterator()),
      1);
}

// Dotfiles kept in a repository and linked into place: the save writes the
// file the link points to and the link stays. A file another program created
// after the page read none is reported as changed, not as unreadable.
TEST(ServicesEdit, SaveKeepsALinkAndRefusesAFileThatAppearedMeanwhile) {
  TempFolder folder;
  fs::create_directories(folder.file("dotfiles"));
  const std::string real = folder.file("dotfiles/services.ini");
  write_text(real, "[sites]\nengine1 = http://old/\n");
  const std::string link = folder.file("services.ini");
  // The link's relative target resolves against the link's own folder.
  fs::create_symlink("dotfiles/services.ini", link);
  const SaveResult saved =
      save_services_file(read_services_snapshot(link), {{"sites", "engine1", "http://new/"}});
  ASSERT_TRUE(saved.saved) << saved.error;
  // The save writes through the link to its target instead of replacing the link with a plain
  // file.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(read_text(real), "[sites]\nengine1 = http://new/\n");

  const std::string fresh = folder.file("fresh.ini");
  // The snapshot records that the file is absent; the file written next makes it stale.
  const ServicesSnapshot none = read_services_snapshot(fresh);
  write_text(fresh, "[sites]\nengine1 = http://theirs/\n");
  // A file that appeared after the snapshot is treated as changed outside, like an edit, and is
  // left alone.
  const SaveResult refused = save_services_file(none, {{"sites", "engine1", "http://b/"}});
  EXPECT_FALSE(refused.saved);
  EXPECT_NE(refused.error.find("改过"), std::string::npos) << refused.error;
  EXPECT_EQ(read_text(fresh), "[sites]\nengine1 = http://theirs/\n");
}

TEST(ServicesEdit, FileInUseIsTheServicesOptionElseThePerUserFile) {
  // A path given as the option is used as it is; without one, the per-user file is edited.
  EXPECT_EQ(services_file_in_use(std::string("/x/s.ini")), "/x/s.ini");
  EXPECT_EQ(services_file_in_use(std::nullopt), user_services_path());
}

TEST(ServicesEdit, EditingReadsTheFileInUseOverWhatLiesBeneathIt) {
  TempFolder folder;
  // Points the per-user path into the scratch folder, so the user file written below is the one
  // user_services_path names.
  setenv("XDG_CONFIG_HOME", folder.file("config").c_str(), 1);
  fs::create_directories(folder.file("config/trovix"));
  write_text(user_services_path(),
             "[sites]\nengine1 = http://user/e1/\nengine2 = http://user/e2/\n");
  const std::string named = folder.file("named.ini");
  write_text(named,
             "[sites]\nengine2 = http://named/e2/\nnot a key\nengine3 = nope\n"
             "engine4 = http://named/e4/\n");

  // beneath holds the defaults with the per-user file applied; loaded applies the named file over
  // that, so unset keys show the user's values.
  const ServicesForEditing editing = load_services_for_editing(named, testing::six_sites());
  EXPECT_EQ(editing.file.path, named);
  EXPECT_EQ(first_site(editing.beneath, "engine2"), "http://user/e2/");
  // engine1 is not in the named file, so the per-user value shows through.
  EXPECT_EQ(first_site(editing.loaded.addresses, "engine1"), "http://user/e1/");
  EXPECT_EQ(first_site(editing.loaded.addresses, "engine2"), "http://named/e2/");
  EXPECT_EQ(first_site(editing.loaded.addresses, "engine4"), "http://named/e4/");
  // Each bad line is reported with its number; the lines after it still apply.
  ASSERT_EQ(editing.loaded.problems.size(), 2u);
  EXPECT_EQ(describe(editing.loaded.problems[0]), named + ":3: line without \"=\"");
  EXPECT_EQ(editing.loaded.problems[1].line, 4);

  // Without --services the per-user file is the one edited, over the defaults.
  const ServicesForEditing user = load_services_for_editing(std::nullopt, testing::six_sites());
  EXPECT_EQ(user.file.path, user_services_path());
  EXPECT_EQ(user.beneath.site_addresses("engine1"), six_site_defaults().site_addresses("engine1"));
  // Unset so later tests fall back on HOME.
  unsetenv("XDG_CONFIG_HOME");
}

TEST(SitesDraft, EditsAreCheckedAndOnlyChangedListsAreWritten) {
  ServiceAddresses beneath = six_site_defaults();
  ServiceAddresses in_effect = beneath;
  // Only engine2 differs between the file in effect and what lies beneath it.
  in_effect.sites["engine2"] = {"http://two/"};
  SitesDraft draft(six_draft_sites(), in_effect, beneath);
  // One list per site, then the information page's.
  ASSERT_EQ(draft.size(), six_draft_sites().size() + 1);
  for (std::size_t i = 0; i + 1 < draft.size(); ++i) {
    EXPECT_EQ(draft.list(i).kind, SiteKind::engine);
    EXPECT_EQ(draft.list(i).key, six_draft_sites()[i].key);
  }
  EXPECT_EQ(draft.list(draft.size() - 1).kind, SiteKind::info_page);
  // saved holds what is in effect for the list, so engine2 shows the file's value.
  EXPECT_EQ(draft.list(1).saved, std::vector<std::string>{"http://two/"});
  EXPECT_FALSE(draft.changed());

  // add returns an empty optional on success and a refusal otherwise. The input is trimmed and
  // given engine1's trailing "/", and it replaces the single default address instead of joining
  // it.
  EXPECT_FALSE(draft.add(0, "  http://a.example/e1  "));
  EXPECT_EQ(draft.list(0).addresses, std::vector<std::string>{"http://a.example/e1/"});
  // A duplicate and an address with a blank are refused and leave the list as it was.
  ASSERT_TRUE(draft.add(0, "http://a.example/e1/"));  // already listed
  ASSERT_TRUE(draft.add(0, "http://a b/"));
  EXPECT_FALSE(draft.add(0, "http://b.example/"));
  // Unlike add, move returns true when the move happens: the second address steps up one place,
  // and the first cannot move above the top.
  EXPECT_TRUE(draft.move(0, 1, -1));
  EXPECT_FALSE(draft.move(0, 0, -1));
  EXPECT_FALSE(draft.edit(0, 0, "http://placeholder.example/"));
  EXPECT_TRUE(draft.edit(0, 1, "ftp://x/"));
  EXPECT_EQ(draft.list(0).addresses,
            (std::vector<std::string>{"http://placeholder.example/", "http://a.example/e1/"}));
  // Removing from two addresses is accepted, leaving one.
  EXPECT_FALSE(draft.remove(0, 0));
  EXPECT_TRUE(draft.remove(0, 0));  // the last address stays

  // Engine 2 goes back to what lies beneath the file: its key is removed.
  draft.restore_default(1);
  // Changes come only for lists that differ from what was saved, in list order.
  const std::vector<KeyChange> changes = draft.changes();
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].key, "engine1");
  EXPECT_EQ(changes[0].value, "http://a.example/e1/");
  EXPECT_EQ(changes[1].key, "engine2");
  EXPECT_FALSE(changes[1].value);

  // applied_to gives the services with the draft's changes made; the deleted engine2 key falls
  // back to the value beneath.
  const ServiceAddresses applied = draft.applied_to(in_effect);
  EXPECT_EQ(applied.site_addresses("engine1"), std::vector<std::string>{"http://a.example/e1/"});
  EXPECT_EQ(applied.site_addresses("engine2"), beneath.site_addresses("engine2"));
  // Marks the current lists as saved, so no change remains.
  draft.mark_saved();
  EXPECT_FALSE(draft.changed());
}

TEST(SitesDraft, ListsAreBounded) {
  const ServiceAddresses defaults = six_site_defaults();
  SitesDraft draft(six_draft_sites(), defaults, defaults);
  // The first add replaces the default address, so after the loop the list holds exactly
  // kMaxSitesPerList addresses.
  for (int i = 0; i < kMaxSitesPerList; ++i)  // the first replaces the placeholder
    ASSERT_FALSE(draft.add(4, "http://m" + std::to_string(i) + ".example"));
  // One past the limit is refused with a message that must contain "100".
  const std::optional<std::string> refused = draft.add(4, "http://one-too-many.example");
  ASSERT_TRUE(refused);
  EXPECT_NE(refused->find("100"), std::string::npos);
  // The information page has a single address, changed in place.
  const std::size_t info = draft.size() - 1;
  // The information page takes no second address, but editing its one address is accepted.
  EXPECT_TRUE(draft.add(info, "http://second.example/"));
  EXPECT_FALSE(draft.edit(info, 0, "http://127.0.0.1:1/qnvt/qnvt.html"));
  // The information page's list is the last one, so its change is the last one returned.
  EXPECT_EQ(draft.changes().back().value, "http://127.0.0.1:1/qnvt/qnvt.html");
}

// The draft holds a list for each site it is given: its key, caption and
// way of joining paths, its addresses, and the file's key for it.
TEST(SitesDraft, ListsFollowTheSitesGiven) {
  const DraftSite mine{"mine", "我的引擎", "http://mine.invalid/"};
  const ServiceAddresses defaults = default_service_addresses({{mine.key, mine.default_site}});
  // One list for the given site plus one for the information page.
  SitesDraft draft({mine}, defaults, defaults);
  ASSERT_EQ(draft.size(), 2u);
  const SiteListDraft& list = draft.list(0);
  EXPECT_EQ(list.kind, SiteKind::engine);
  EXPECT_EQ(list.key, "mine");
  EXPECT_EQ(list.caption, "我的引擎");
  // joins_like holds the site's built-in address, which sets how added addresses are written, as
  // site_as_joined does.
  EXPECT_EQ(list.joins_like, "http://mine.invalid/");
  EXPECT_EQ(list.defaults, std::vector<std::string>{"http://mine.invalid/"});
  EXPECT_EQ(draft.list(1).kind, SiteKind::info_page);

  // Added addresses are written as this site's built-in address is: with a "/".
  EXPECT_FALSE(draft.add(0, "http://a.example/m"));
  EXPECT_EQ(draft.list(0).addresses.back(), "http://a.example/m/");
  // Only the changed list yields a change, under [sites] with the site's own key.
  const std::vector<KeyChange> changes = draft.changes();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].section, "sites");
  EXPECT_EQ(changes[0].key, "mine");
  EXPECT_EQ(changes[0].value, "http://a.example/m/");
  // Applying the draft to the defaults gives the site the new address.
  EXPECT_EQ(draft.applied_to(defaults).site_addresses("mine"),
            std::vector<std::string>{"http://a.example/m/"});
}

}  // namespace
}  // namespace trovix
