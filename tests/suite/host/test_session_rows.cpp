// The rows the host leaves in the session table for the module's hand-over.
#include <gtest/gtest.h>

#include "platform/sqlengine/Engine.h"
#include "suite/database/Database.h"
#include "suite/host/Database.h"

// Two rows are planted first: a marked LANGUAGE of 2, which must give way to the 3 passed below,
// and OUTRA, which lacks the mark and must survive.
TEST(HostSession, ParametersBecomeMarkedRowsInOrderReplacingLeftOvers) {
  auto db = suite::database::openDatabase(":memory:", true);
  db->execute("insert into tavro.tavro_session (name, c_value, n_value) values ('*BDE*LANGUAGE', '2', 0)");
  db->execute("insert into tavro.tavro_session (name, c_value, n_value) values ('OUTRA', 'x', 0)");

  host::WriteSessionParameters(*db, host::SessionParameters("/dados/demo.db", *db, 3));

  std::vector<std::pair<std::string, std::string>> rows;
  // n_value holds the place of each parameter. A planted LANGUAGE row left behind, with its 0,
  // would sort near the front and upset the comparison with first.
  auto cur = db->query("select name, c_value from tavro.tavro_session where name like '*BDE*%' order by n_value");
  while (cur->next()) rows.emplace_back(cur->value(0).asText(), cur->value(1).isNull() ? "" : cur->value(1).asText());
  // An ASSERT, because the loop below reads rows[0] to rows[4].
  ASSERT_GE(rows.size(), 5u);
  const std::pair<std::string, std::string> first[] = {{"*BDE*SERVER NAME", "/dados/demo.db"},
                                                       {"*BDE*USER NAME", db->session().user},
                                                       {"*BDE*DEFAULT COMPANY", "1"},
                                                       {"*BDE*LANGUAGE", "3"},
                                                       {"*BDE*NET PROTOCOL", "TNS"}};
  for (size_t i = 0; i < std::size(first); ++i) EXPECT_EQ(rows[i], first[i]) << i;
  EXPECT_EQ(rows.back(), (std::pair<std::string, std::string>{"*BDE*BLOB SIZE", "8192"}));
  for (const auto& [name, value] : rows) EXPECT_NE(name, "*BDE*PASSWORD");  // no secret left in a table
  auto others = db->query("select count(*) from tavro.tavro_session where name = 'OUTRA'");
  ASSERT_TRUE(others->next());
  EXPECT_EQ(others->value(0).asInt(), 1);
}

TEST(HostSession, AServerSessionCarriesThePasswordForTheOwnConnections) {
  auto db = suite::database::openDatabase(":memory:", true);
  const QString server = host::ServerName(QStringLiteral("DSN=TAVRO"));
  EXPECT_EQ(server, QStringLiteral("odbc:DSN=TAVRO"));
  const host::Parameters p = host::SessionParameters(server, *db, 1, QStringLiteral("s3nha"));
  // The password takes third place, right after the user name. In the test above, where none is
  // given, DEFAULT COMPANY stands there and no PASSWORD row appears.
  ASSERT_GE(p.size(), 3u);
  EXPECT_EQ(p[0], (std::pair<QString, QString>{QStringLiteral("SERVER NAME"), QStringLiteral("odbc:DSN=TAVRO")}));
  EXPECT_EQ(p[1].first, QStringLiteral("USER NAME"));
  EXPECT_EQ(p[2], (std::pair<QString, QString>{QStringLiteral("PASSWORD"), QStringLiteral("s3nha")}));
}

TEST(HostSession, ARolePasswordThatIsNotAPlainWordIsRefused) {
  auto db = suite::database::openDatabase(":memory:", true);
  db->setLogging(true);
  EXPECT_THROW(host::PrepareSession(*db, 1, QStringLiteral("x; DROP TABLE t")), std::runtime_error);
  // The empty log shows that the password is checked before the first statement is sent, so a
  // refusal leaves the session as it was.
  EXPECT_TRUE(db->log().empty());
  host::PrepareSession(*db, 1, QStringLiteral("Papel_1"));
  // An accepted password gives three statements, SET ROLE first, and the log shows asterisks in
  // place of Papel_1.
  ASSERT_EQ(db->log().size(), 3u);
  EXPECT_EQ(db->log()[0].sql, "SET ROLE TAVRO_USER IDENTIFIED BY ****");
  EXPECT_EQ(db->session().role, "TAVRO_USER");
}
