// The client on a server's database: what it makes there, what it survives, and what it tells.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "mariadb/cutting_proxy.h"
#include "platform/client_fixture.h"
#include "support/test_database.h"

namespace {

using testing::HasSubstr;

class EngineTest : public testing::Test {
 protected:
  EngineTest() {
    setenv("ZYMDB_LOG", "stderr", 1);
    use(database_.address());
  }
  ~EngineTest() override {
    close();
    zym_db_allow_creation(1);
  }

  static void use(const std::string& address) { setenv("ZYMDB_INVENTORY", address.c_str(), 1); }
  static _zym_db_handle_t* handle() { return get_dmdb_handle(); }
  static void close() {
    if (_zym_db_handle_t* const open = get_dmdb_handle(); open != nullptr) zym_db_close(open);
  }
  static int add(int number, _zym_db_handle_t* to = nullptr) {
    const Set values(zym_db_get_content_values(to != nullptr ? to : handle()));
    zym_db_content_put_int(values.get(), "FunKey", number);
    return zym_db_insert(to != nullptr ? to : handle(), "PCIs", values.get(), 0, nullptr);
  }
  // -1 where the query fails.
  static int count(const char* where = "1") {
    zym_db_result_t* rows = nullptr;
    const char* column = "_id";
    if (zym_db_query(handle(), "PCIs", &column, 1, where, nullptr, 0, 0, &rows) != 0) return -1;
    const int found = static_cast<int>(zym_db_result_row_count(rows));
    zym_db_free_result(rows);
    return found;
  }
  // Ends the connections of the account, as a server that goes does.
  void kill_connections() const {
    std::istringstream ids(
        database_.run("SELECT ID FROM information_schema.PROCESSLIST WHERE USER='zymdb' AND DB='" +
                      database_.name() + "'"));
    for (std::string id; ids >> id;) database_.run("KILL " + id);
    while (database_.run("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE USER='zymdb' AND DB='" +
                         database_.name() + "'") != "0\n")
      usleep(1000);
  }
  template <class Body>
  static std::string log_of(Body body) {
    testing::internal::CaptureStderr();
    body();
    return testing::internal::GetCapturedStderr();
  }
  static size_t lines_of(const std::string& log) {
    return static_cast<size_t>(std::ranges::count(log, '\n'));
  }

  TestDatabase database_;
  TemporaryFolder folder_;
};

TEST_F(EngineTest, ManyThatStartAtOnceMakeTheTablesOnce) {
  std::vector<pid_t> children;
  for (int i = 0; i < 8; ++i) {
    const pid_t child = fork();
    if (child == 0) _exit(add(i));
    children.push_back(child);
  }
  for (const pid_t child : children) {
    int status = -1;
    waitpid(child, &status, 0);
    EXPECT_EQ(status, 0);
  }
  EXPECT_EQ(count(), 8);
  EXPECT_EQ(database_.run("SELECT Name, Version FROM zymdb_schemas"), "inventory|3\n");
}

TEST_F(EngineTest, WhatWasCutOffWhileItWasMadeIsMadeWhole) {
  ASSERT_EQ(add(1), 0);
  close();
  database_.run("DELETE FROM zymdb_schemas");
  database_.run("DROP TABLE Memory");
  EXPECT_EQ(count(), 1);
  EXPECT_EQ(database_.run("SELECT COUNT(*) FROM Memory"), "0\n");
}

TEST_F(EngineTest, AnOlderDatabaseGetsTheColumnsThatItLacks) {
  ASSERT_EQ(add(1), 0);
  close();
  database_.run("ALTER TABLE PCIs DROP COLUMN NUMANode");
  database_.run("UPDATE zymdb_schemas SET Version=2");
  EXPECT_EQ(count("NUMANode IS NULL"), 1);
  EXPECT_EQ(database_.run("SELECT Version FROM zymdb_schemas"), "3\n");
}

TEST_F(EngineTest, ANewerDatabaseIsRefused) {
  ASSERT_EQ(add(1), 0);
  close();
  database_.run("UPDATE zymdb_schemas SET Version=9");
  EXPECT_EQ(handle(), nullptr);
  EXPECT_THAT(zym_db_last_error(nullptr), HasSubstr("its version 9 is newer than this program's 3"));
}

TEST_F(EngineTest, WhereNothingMayBeMadeAnEmptyDatabaseIsRefused) {
  zym_db_allow_creation(0);
  EXPECT_EQ(handle(), nullptr);
  EXPECT_THAT(zym_db_last_error(nullptr), HasSubstr("it is empty"));
  EXPECT_EQ(database_.run("SHOW TABLES"), "");
}

TEST_F(EngineTest, WhereNothingMayBeMadeMissingPropertiesAreNone) {
  zym_db_allow_creation(0);
  _zym_db_handle_t* const properties = zym_db_open("localhost", "root", "", "propertiesdb", 0);
  ASSERT_NE(properties, nullptr);
  zym_db_result_t* rows = nullptr;
  ASSERT_EQ(zym_db_query(properties, "propertiesDCTbl", nullptr, 0, nullptr, nullptr, 0, 0, &rows), 0);
  EXPECT_EQ(zym_db_result_row_count(rows), 0U);
  zym_db_free_result(rows);
  const Set values(zym_db_get_content_values(properties));
  zym_db_content_put_text(values.get(), "propName", "a");
  EXPECT_EQ(zym_db_insert(properties, "propertiesDCTbl", values.get(), 0, nullptr), 41);
  zym_db_close(properties);
  EXPECT_EQ(database_.run("SHOW TABLES"), "");
}

TEST_F(EngineTest, ThePropertiesLieBesideTheInventoryAndAreNoPartOfIt) {
  ASSERT_EQ(add(1), 0);
  _zym_db_handle_t* const properties = zym_db_open("localhost", "root", "", "propertiesdb", 0);
  ASSERT_NE(properties, nullptr);
  const Set values(zym_db_get_content_values(properties));
  zym_db_content_put_text(values.get(), "propName", "a");
  EXPECT_EQ(zym_db_insert(properties, "propertiesDCTbl", values.get(), 0, nullptr), 0);
  EXPECT_EQ(zym_db_insert(properties, "propertiesDCTbl", values.get(), 0, nullptr), 48);
  zym_db_result_t* rows = nullptr;
  EXPECT_EQ(zym_db_query(properties, "PCIs", nullptr, 0, nullptr, nullptr, 0, 0, &rows), ZYM_DB_STATUS_ERROR);
  EXPECT_EQ(zym_db_query(handle(), "propertiesDCTbl", nullptr, 0, nullptr, nullptr, 0, 0, &rows),
            ZYM_DB_STATUS_ERROR);
  zym_db_close(properties);
}

// The index that has all that is asked for is in another order.
TEST_F(EngineTest, WithoutAnOrderRowsComeInThatOfTheirNumbers) {
  for (const int slot : {3, 1, 2, 1}) {
    const Set values(zym_db_get_content_values(handle()));
    zym_db_content_put_int(values.get(), "SlotNo", slot);
    ASSERT_EQ(zym_db_insert(handle(), "Memory", values.get(), 0, nullptr), 0);
  }
  zym_db_result_t* rows = nullptr;
  const char* column = "SlotNo";
  ASSERT_EQ(zym_db_query(handle(), "Memory", &column, 1, "SlotNo>0", nullptr, 0, 0, &rows), 0);
  std::string slots;
  for (int slot = 0; zym_db_result_step(rows) == ZYM_DB_STATUS_ROW; slots += std::to_string(slot))
    zym_db_result_column_int(rows, 0, &slot);
  zym_db_free_result(rows);
  EXPECT_EQ(slots, "3121");
}

TEST_F(EngineTest, ALimitAfterInThatDependsOnTheRowAroundItIsRefused) {
  ASSERT_EQ(add(1), 0);
  EXPECT_EQ(count("FunKey IN (SELECT FunKey FROM PCIs ORDER BY FunKey LIMIT 1)"), 1);
  zym_db_result_t* rows = nullptr;
  EXPECT_EQ(zym_db_query(handle(), "PCIs", nullptr, 0,
                         "SlotNo IN (SELECT SlotNo FROM PCIAdapter WHERE PCIKey=FunKey LIMIT 1)", nullptr, 0,
                         0, &rows),
            ZYM_DB_STATUS_ERROR);
  EXPECT_THAT(zym_db_last_error(nullptr), HasSubstr("has a LIMIT and names columns around it"));
}

TEST_F(EngineTest, AReadGoesOnOnANewConnection) {
  ASSERT_EQ(add(1), 0);
  kill_connections();
  const std::string log = log_of([] { EXPECT_EQ(count(), 1); });
  EXPECT_EQ(lines_of(log), 1U) << log;
  EXPECT_THAT(log, HasSubstr("/socket: "));
}

TEST_F(EngineTest, AChangeGoesOnOnANewConnectionAndIsMadeOnce) {
  ASSERT_EQ(add(1), 0);
  kill_connections();
  const std::string log = log_of([] { EXPECT_EQ(add(2), 0); });
  EXPECT_EQ(lines_of(log), 1U) << log;
  EXPECT_EQ(count(), 2);
}

TEST_F(EngineTest, ATransactionWhoseConnectionIsLostIsNot) {
  ASSERT_EQ(zym_db_begin(handle()), 0);
  ASSERT_EQ(add(1), 0);
  kill_connections();
  EXPECT_EQ(count(), -1);
  EXPECT_EQ(add(2), 44);
  EXPECT_EQ(zym_db_commit(handle()), 44);
  EXPECT_EQ(count(), 0);
  EXPECT_EQ(add(3), 0);
}

TEST_F(EngineTest, NewRowsOfATransactionAreSentTogether) {
  CuttingProxy proxy(folder_.file("proxy"), std::string(std::getenv("ZYMDB_TEST_SERVER")) + "/socket");
  use("mariadb://zymdb@localhost/" + database_.name() + "?socket=" + folder_.file("proxy") +
      "&password-file=" + std::getenv("ZYMDB_TEST_SERVER") + "/password");
  ASSERT_EQ(add(0), 0);
  const int before = proxy.round_trips();
  ASSERT_EQ(zym_db_begin(handle()), 0);
  for (int i = 1; i <= 1000; ++i) ASSERT_EQ(add(i), 0);
  ASSERT_EQ(zym_db_commit(handle()), 0);
  EXPECT_LE(proxy.round_trips() - before, 12);
  EXPECT_EQ(count(), 1001);
  EXPECT_EQ(count("FunKey=_id-1"), 1001);
  close();
}

// Nothing is cut at the bytes that go together, and what is too long for them goes alone.
TEST_F(EngineTest, RowsThatWaitKeepTheirValuesWhateverTheirSizeAndOrder) {
  ASSERT_EQ(zym_db_begin(handle()), 0);
  for (int i = 1; i <= 60; ++i) {
    const Set values(zym_db_get_content_values(handle()));
    const std::string text(static_cast<size_t>(i % 20 == 0 ? 3'000'000 : 40'000),
                           static_cast<char>('a' + i % 26));
    if (i % 3 != 0) zym_db_content_put_text(values.get(), "SlotDesignation", text.c_str());
    if (i % 3 == 0) zym_db_content_put_null(values.get(), "SlotDesignation");
    zym_db_content_put_int(values.get(), i % 2 == 0 ? "FunKey" : "DevKey", i);
    int64_t id = 0;
    ASSERT_EQ(zym_db_insert(handle(), "PCIs", values.get(), 0, &id), 0);
    ASSERT_EQ(id, i);
    if (i == 30) {
      ASSERT_EQ(count(), 30);
    }
  }
  ASSERT_EQ(zym_db_delete(handle(), "PCIs", "_id=60", nullptr, 0, nullptr), 0);
  ASSERT_EQ(add(7), 0);
  ASSERT_EQ(zym_db_commit(handle()), 0);
  EXPECT_EQ(database_.run("SELECT COUNT(*), SUM(COALESCE(FunKey, DevKey)), MAX(_id) FROM PCIs"),
            "60|1777|60\n");
  EXPECT_EQ(database_.run("SELECT COUNT(*) FROM PCIs WHERE SlotDesignation=REPEAT(CHAR(97+_id%26),"
                          "IF(_id%20=0,3000000,40000))"),
            "40\n");
}

TEST_F(EngineTest, AStatementOfManyValuesIsAnswered) {
  ASSERT_EQ(add(29'000), 0);
  std::string where = "FunKey IN (0";
  for (int i = 1; i < 29'500; ++i) where += "," + std::to_string(i);
  EXPECT_EQ(count((where + ")").c_str()), 1);
}

TEST_F(EngineTest, RowsThatWaitAreForgottenWithTheirTransaction) {
  ASSERT_EQ(zym_db_begin(handle()), 0);
  ASSERT_EQ(add(1), 0);
  ASSERT_EQ(zym_db_rollback(handle()), 0);
  EXPECT_EQ(count(), 0);
  EXPECT_EQ(add(2), 0);
  EXPECT_EQ(count("_id=1"), 1);
}

// What waited cannot be told of where it was put: the transaction is over.
TEST_F(EngineTest, RowsThatCannotBeWrittenEndTheirTransaction) {
  ASSERT_EQ(add(1), 0);
  database_.run(
      "CREATE TRIGGER refusal BEFORE INSERT ON PCIs FOR EACH ROW SIGNAL SQLSTATE '23000' SET "
      "MYSQL_ERRNO=1062");
  ASSERT_EQ(zym_db_begin(handle()), 0);
  ASSERT_EQ(add(2), 0);
  EXPECT_EQ(count(), -1);
  EXPECT_EQ(add(3), 48);
  EXPECT_EQ(zym_db_commit(handle()), 48);
  EXPECT_EQ(count(), 1);
  ASSERT_EQ(zym_db_begin(handle()), 0);
  ASSERT_EQ(add(2), 0);
  EXPECT_EQ(zym_db_commit(handle()), 48);
  database_.run("DROP TRIGGER refusal");
  EXPECT_EQ(add(4), 0);
  EXPECT_EQ(count(), 2);
}

TEST_F(EngineTest, EveryHostIsTriedAndWhatEachOneSaysIsTold) {
  const std::string folder = std::getenv("ZYMDB_TEST_SERVER");
  use("mariadb://zymdb@127.0.0.1:1,127.0.0.1:2/" + database_.name() + "?password-file=" + folder +
      "/password");
  EXPECT_EQ(handle(), nullptr);
  EXPECT_THAT(zym_db_last_error(nullptr), HasSubstr("127.0.0.1:1: "));
  EXPECT_THAT(zym_db_last_error(nullptr), HasSubstr("; 127.0.0.1:2: "));
}

// Two hosts that lead to the same server.
class TwoHostsTest : public EngineTest {
 protected:
  TwoHostsTest() {
    use("mariadb://zymdb@127.0.0.1:" + std::to_string(first_.port()) +
        ",127.0.0.1:" + std::to_string(second_.port()) + "/" + database_.name() +
        "?password-file=" + std::getenv("ZYMDB_TEST_SERVER") + "/password");
  }
  ~TwoHostsTest() override { close(); }

  template <class Body>
  static double seconds_of(Body body) {
    const auto begin = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  }

  const std::string socket_ = std::string(std::getenv("ZYMDB_TEST_SERVER")) + "/socket";
  CuttingProxy first_{socket_};
  CuttingProxy second_{socket_};
};

TEST_F(TwoHostsTest, AChangeGoesOnWithTheNextOneWhereTheFirstIsFrozen) {
  ASSERT_EQ(add(1), 0);
  ASSERT_EQ(second_.connections(), 0);
  first_.freeze();
  const double seconds = seconds_of([] { EXPECT_EQ(add(2), 0); });
  EXPECT_LT(seconds, 12);
  EXPECT_EQ(count(), 2);
}

TEST_F(TwoHostsTest, AReadGoesOnWithTheNextOneWhereTheFirstIsFrozen) {
  ASSERT_EQ(add(1), 0);
  first_.freeze();
  const double seconds = seconds_of([] { EXPECT_EQ(count(), 1); });
  EXPECT_LT(seconds, 12);
}

TEST_F(TwoHostsTest, OneThatIsFrozenIsPassedByFromTheBeginning) {
  ASSERT_EQ(add(1), 0);
  close();
  first_.freeze();
  const double seconds = seconds_of([] { EXPECT_EQ(count(), 1); });
  EXPECT_LT(seconds, 6);
}

// Nodes agree on it, which no limit of the client's hurries: it would only not know any more.
TEST_F(TwoHostsTest, ACommitIsWaitedForLongerThanAStatement) {
  ASSERT_EQ(add(1), 0);
  first_.delay_at("COMMIT", std::chrono::seconds(11));
  EXPECT_EQ(add(2), 0);
  EXPECT_EQ(second_.connections(), 0);
  EXPECT_EQ(count(), 2);
}

// The server's certificate is its own authority and says "localhost".
class TlsTest : public EngineTest {
 protected:
  // What comes of it: nothing, or why it is refused.
  std::string refusal_of(const std::string& user, const std::string& host, const std::string& choices) {
    const std::string folder = std::getenv("ZYMDB_TEST_SERVER");
    std::string port;
    std::ifstream(folder + "/port") >> port;
    use("mariadb://" + user + "@" + host + ":" + port + "/" + database_.name() + "?password-file=" + folder +
        "/password" + choices);
    if (handle() == nullptr) return zym_db_last_error(nullptr);
    EXPECT_EQ(add(1), 0);
    close();
    return "";
  }
  static std::string with_authority() {
    return std::string("&ca=") + std::getenv("ZYMDB_TEST_SERVER") + "/certificate.pem";
  }
};

TEST_F(TlsTest, AServerThatProvesWhoItIsIsBelieved) {
  EXPECT_EQ(refusal_of("encrypted", "localhost", "&tls=verify" + with_authority()), "");
}

TEST_F(TlsTest, OneThatCannotIsRefused) {
  EXPECT_THAT(refusal_of("encrypted", "localhost", "&tls=verify"), HasSubstr("certificate"));
  EXPECT_THAT(refusal_of("encrypted", "127.0.0.1", "&tls=verify" + with_authority()),
              HasSubstr("certificate"));
}

TEST_F(TlsTest, EncryptedItIsWhereThatIsRequired) {
  EXPECT_EQ(refusal_of("encrypted", "127.0.0.1", "&tls=required"), "");
  EXPECT_THAT(refusal_of("encrypted", "127.0.0.1", "&tls=off"), HasSubstr("Access denied"));
}

class CutTest : public EngineTest {
 protected:
  CutTest() : proxy_(folder_.file("proxy"), std::string(std::getenv("ZYMDB_TEST_SERVER")) + "/socket") {
    use("mariadb://zymdb@localhost/" + database_.name() + "?socket=" + folder_.file("proxy") +
        "&password-file=" + std::getenv("ZYMDB_TEST_SERVER") + "/password");
  }
  ~CutTest() override { close(); }

  CuttingProxy proxy_;
};

TEST_F(CutTest, ACommitWithoutAnAnswerIsToldAndNeverRepeated) {
  ASSERT_EQ(add(1), 0);
  proxy_.cut_at("COMMIT", CuttingProxy::Cut::kAnswer);
  EXPECT_EQ(add(2), 44);
  EXPECT_THAT(zym_db_last_error(nullptr), HasSubstr("whether the change was written is not known"));
  EXPECT_EQ(count(), 2);
  proxy_.cut_at("COMMIT", CuttingProxy::Cut::kStatement);
  EXPECT_EQ(add(3), 44);
  EXPECT_THAT(zym_db_last_error(nullptr), HasSubstr("whether the change was written is not known"));
  EXPECT_EQ(count(), 2);
}

TEST_F(CutTest, ATransactionsCommitWithoutAnAnswerIsToldToo) {
  ASSERT_EQ(add(1), 0);
  ASSERT_EQ(zym_db_begin(handle()), 0);
  ASSERT_EQ(add(2), 0);
  proxy_.cut_at("COMMIT", CuttingProxy::Cut::kAnswer);
  EXPECT_EQ(zym_db_commit(handle()), 44);
  EXPECT_THAT(zym_db_last_error(nullptr), HasSubstr("whether the change was written is not known"));
  EXPECT_EQ(count(), 2);
}

TEST_F(CutTest, WhateverIsCutBeforeTheCommitTheChangeIsMadeOnce) {
  ASSERT_EQ(add(1), 0);
  int expected = 1;
  for (const char* words :
       {"START TRANSACTION", "FOR UPDATE", "MAX(", "INSERT INTO", "Journal", "SET `Changes`"}) {
    for (const auto cut : {CuttingProxy::Cut::kAnswer, CuttingProxy::Cut::kStatement}) {
      // Statements of a new connection are prepared anew, so that their words pass.
      close();
      ASSERT_EQ(count(), expected);
      proxy_.cut_at(words, cut);
      const int before = proxy_.connections();
      EXPECT_EQ(add(7), 0) << words;
      EXPECT_EQ(proxy_.connections(), before + 1) << words;
      EXPECT_EQ(count(), ++expected) << words;
    }
  }
}

TEST_F(EngineTest, AWriterThatHoldsTheDatabaseIsWaitedForAndThenTold) {
  ASSERT_EQ(add(1), 0);
  const pid_t other = fork();
  if (other == 0) {
    zym_db_begin(handle());
    add(2);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    zym_db_commit(handle());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    zym_db_begin(handle());
    std::this_thread::sleep_for(std::chrono::seconds(60));
    _exit(0);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(add(3), 0);
  EXPECT_EQ(count(), 3);
  std::this_thread::sleep_for(std::chrono::milliseconds(900));
  EXPECT_EQ(add(4), 40);
  kill(other, SIGKILL);
  waitpid(other, nullptr, 0);
  EXPECT_EQ(add(4), 0);
  EXPECT_EQ(count(), 4);
}

TEST_F(EngineTest, AForkedChildHasAConnectionOfItsOwn) {
  ASSERT_EQ(zym_db_begin(handle()), 0);
  ASSERT_EQ(add(1), 0);
  const pid_t child = fork();
  if (child == 0) _exit(count() == 0 ? 0 : 1);
  int status = -1;
  waitpid(child, &status, 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(add(2), 0);
  EXPECT_EQ(zym_db_commit(handle()), 0);
  EXPECT_EQ(count(), 2);
}

TEST_F(EngineTest, TheAccountOfThePackageDoesAndMayNoMore) {
  std::ifstream file(ZYMDB_ACCOUNT_SCRIPT);
  std::string script((std::istreambuf_iterator<char>(file)), {});
  const auto replace = [&](const std::string& from, const std::string& to) {
    for (size_t at = 0; (at = script.find(from, at)) != script.npos; at += to.size())
      script.replace(at, from.size(), to);
  };
  script = script.substr(script.find("\nCREATE"));
  const std::string user = "least_" + std::to_string(getpid());
  replace("zymdb", user);
  replace("inventory", database_.name());
  std::istringstream statements(script);
  for (std::string statement; std::getline(statements, statement, ';');) {
    if (statement.find_first_not_of("\n ") != statement.npos) database_.run(statement);
  }
  database_.run("ALTER USER " + user + " IDENTIFIED BY 'p' REQUIRE NONE ACCOUNT UNLOCK");
  std::ofstream(folder_.file("password")) << "p\n";
  use("mariadb://" + user + "@localhost/" + database_.name() + "?socket=" + std::getenv("ZYMDB_TEST_SERVER") +
      "/socket&password-file=" + folder_.file("password"));
  EXPECT_EQ(add(1), 0);
  EXPECT_EQ(count(), 1);
  EXPECT_EQ(zym_db_delete(handle(), "PCIs", "1", nullptr, 0, nullptr), 0);
  const std::string rights = database_.run("SHOW GRANTS FOR " + user);
  for (const char* right : {"DROP", "SUPER", "FILE", "TRIGGER", "EXECUTE", "EVENT", "ALL PRIVILEGES"})
    EXPECT_THAT(rights, testing::Not(HasSubstr(right)));
  close();
  database_.run("DROP USER " + user);
}

TEST(ModuleTest, OneThatIsMissingIsTold) {
  setenv("ZYMDB_LOG", "", 1);
  setenv("ZYMDB_ENGINES", "/nowhere", 1);
  setenv("ZYMDB_INVENTORY", "mariadb://a@localhost/i", 1);
  EXPECT_EQ(get_dmdb_handle(), nullptr);
  EXPECT_THAT(zym_db_last_error(nullptr), HasSubstr("asks for an engine that is not installed: /nowhere/"));
}

TEST(ModuleTest, OneOfAnotherVersionIsTold) {
  setenv("ZYMDB_LOG", "", 1);
  setenv("ZYMDB_ENGINES", ZYMDB_OTHER_ENGINES, 1);
  setenv("ZYMDB_INVENTORY", "mariadb://a@localhost/i", 1);
  EXPECT_EQ(get_dmdb_handle(), nullptr);
  EXPECT_THAT(zym_db_last_error(nullptr), HasSubstr("whose module is of another version"));
}

TEST(ModuleTest, NoPasswordOfAnAddressReachesTheLog) {
  setenv("ZYMDB_LOG", "", 1);
  setenv("ZYMDB_ENGINES", ZYMDB_TEST_ENGINES, 1);
  for (const char* address :
       {"mariadb://a:secret@localhost/i", "mariadb://a@localhost/i?password=secret&tls=off"}) {
    setenv("ZYMDB_INVENTORY", address, 1);
    EXPECT_EQ(get_dmdb_handle(), nullptr);
    EXPECT_THAT(zym_db_last_error(nullptr), HasSubstr("holds a password"));
    EXPECT_THAT(zym_db_last_error(nullptr), testing::Not(HasSubstr("secret")));
  }
}

}  // namespace
