// Parameters by name: how the SQL is read, how values are bound and kept.
#include "Fixture.h"

namespace {

// One statement, the parameter names expected in order of first appearance and spelled as first
// seen, and the text Text() should give.
struct ParseCase {
  const char* sql;
  QStringList names;
  const char* sent;  // nullptr: as written
};

}  // namespace

TEST_F(DataTest, ParametersAreReadFromTheStatementText) {
  // A colon inside quotes or in := starts no parameter, and the doubled quote in 'it''s :no' keeps
  // the literal open. A double colon is sent as a single one and names nothing. A name after --
  // does count as a parameter.
  const ParseCase cases[] = {
      {"SELECT :a + 1, :A * 2, :b FROM DUAL", {"a", "b"}, nullptr},
      {"SELECT * FROM T WHERE X = :1", {"1"}, nullptr},
      {"SELECT 1 FROM DUAL WHERE K = :x# AND Y = :y$z", {"x#", "y$z"}, nullptr},
      {"SELECT 'a:b', \"c:d\" FROM DUAL WHERE E = :e", {"e"}, nullptr},
      {"SELECT 1 FROM DUAL WHERE A = 'it''s :no' AND B = :yes", {"yes"}, nullptr},
      {"BEGIN :r := F(:a); x := 1; END;", {"r", "a"}, nullptr},
      {"SELECT TO_CHAR(SYSDATE, 'HH24:MI') FROM DUAL", {}, nullptr},
      {"a /*F(R)and x = ::pF(R)*/ b", {}, "a /*F(R)and x = :pF(R)*/ b"},
      {"SELECT 1 FROM DUAL WHERE A = :p -- and :q", {"p", "q"}, nullptr},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.sql);
    auto q = query(QString::fromUtf8(c.sql));
    QStringList names;
    for (const TParam& p : q->Params()) names << p.Name();
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(q->Text(), QString::fromUtf8(c.sent ? c.sent : c.sql));
  }
}

TEST_F(DataTest, EveryOccurrenceOfANameTakesTheOneValue) {
  // :v and :V are one parameter, so 5 gives 5 + 1 = 6 and 5 * 2 = 10, and three placeholders make
  // a Count of 2.
  auto q = query("SELECT :v + 1 A, :V * 2 B, NVL(:n, 'nulo') C FROM DUAL");
  q->ParamByName("v").SetAsInteger(5);
  // A Null set on purpose counts as a value: the query opens and NVL turns it into 'nulo'.
  q->ParamByName("N").SetValue(Null());
  q->Open();
  EXPECT_EQ(q->FieldByName("A")->AsInteger(), 6);
  EXPECT_EQ(q->FieldByName("b")->AsInteger(), 10);
  EXPECT_EQ(q->FieldByName("C")->AsString(), "nulo");
  EXPECT_EQ(q->Params().Count(), 2);
}

TEST_F(DataTest, AParameterWithoutValueIsRefusedUnlessOnlyInAComment) {
  auto q = query("SELECT 1 A FROM DUAL WHERE 1 = :p");
  // Caught by hand rather than with EXPECT_THROW, because the message must name the parameter.
  try {
    q->Open();
    FAIL() << "opened without a value";
  } catch (const EDatabaseError& e) {
    EXPECT_TRUE(e.Message().contains("Nenhum valor para o parâmetro 'p'")) << e.what();
  }
  EXPECT_FALSE(q->Active());

  // q is listed as a parameter too, but as it stands only in a comment the open goes ahead without
  // a value.
  auto c = query("SELECT 1 A FROM DUAL -- filtro :q");
  c->Open();
  EXPECT_EQ(c->RecordCount(), 1);
}

TEST_F(DataTest, ChangingTheStatementKeepsTheValuesOfNamesKept) {
  auto q = query("SELECT :a A, :b B FROM DUAL");
  q->ParamByName("a").SetAsString("x");
  q->ParamByName("b").SetAsFloat(2.5);
  // Between Clear and Add the statement holds no names at all, yet the value and type of b must
  // survive until :B matches it again, whatever the case. The new c starts unbound and a is gone.
  q->SQL().Clear();
  q->SQL().Add("SELECT :B B, :c C FROM DUAL");
  ASSERT_EQ(q->Params().Count(), 2);
  EXPECT_EQ(q->ParamByName("b").DataType(), ftFloat);
  EXPECT_DOUBLE_EQ(q->ParamByName("b").AsFloat(), 2.5);
  EXPECT_FALSE(q->ParamByName("c").Bound());
  EXPECT_EQ(q->Params().FindParam("a"), nullptr);
}

TEST_F(DataTest, ParametersBindByTheirDataType) {
  exec("CREATE TABLE T (N NUMBER, S VARCHAR2(10), D DATE)");
  auto ins = query("INSERT INTO T VALUES (:n, :s, :d)");
  ins->ParamByName("n").SetAsFloat(1.25);
  // Bound as text: a trip through a number would lose the leading zeros and read back "7".
  ins->ParamByName("s").SetAsString("007");
  ins->ParamByName("d").SetAsDateTime(EncodeDate(2024, 2, 29));
  ins->ExecSQL();
  EXPECT_EQ(ins->RowsAffected(), 1);
  auto q = query("SELECT * FROM T");
  q->Open();
  EXPECT_DOUBLE_EQ(q->FieldByName("N")->AsFloat(), 1.25);
  EXPECT_EQ(q->FieldByName("S")->AsString(), "007");
  EXPECT_EQ(q->FieldByName("D")->AsDateTime(), EncodeDate(2024, 2, 29));
}

TEST_F(DataTest, BlockOutValuesComeBackIntoTheParameters) {
  auto q = query("BEGIN :r := UPPER(:a); END;");
  q->ParamByName("a").SetAsString("abc");
  // r is never given a value; as an output it is filled by the block when ExecSQL runs.
  q->ParamByName("r").SetParamType(ptOutput);
  q->ExecSQL();
  EXPECT_EQ(q->ParamByName("r").AsString(), "ABC");
}

TEST_F(DataTest, StoredProcedureCallsThroughAGeneratedBlock) {
  sqlengine::Program p;
  p.name = "TAVRO.P_DESCRICAO";
  p.kind = sqlengine::Program::Kind::Procedure;
  // The two flags say whether an argument goes in and comes out: true, true becomes ptInputOutput
  // and false, true becomes ptOutput.
  p.params = {{"SITUACAO", true, true, {}}, {"COR_LABEL", false, true, {}}};
  p.body = [](sqlengine::CallContext& c) {
    // The colour is chosen before the next line overwrites args[0]; in the other order the test
    // for "A" would see "AUTORIZADA" and give clRed.
    c.args[1] = sqlengine::Value::text(c.args[0].asText() == "A" ? "clGreen" : "clRed");
    c.args[0] = sqlengine::Value::text("AUTORIZADA");
    return sqlengine::Value::null();
  };
  conn->programs().add(p);

  TStoredProc sp;
  sp.SetDatabaseName("Data_Base");
  sp.SetStoredProcName("TAVRO.P_DESCRICAO");
  // Prepare builds the parameters and the block from the registered program, so the program has to
  // be added to the connection first.
  sp.Prepare();
  ASSERT_EQ(sp.ParamCount(), 2);
  EXPECT_EQ(sp.Params()[0].ParamType(), ptInputOutput);
  EXPECT_EQ(sp.Params()[1].ParamType(), ptOutput);
  EXPECT_EQ(sp.Text(), "BEGIN TAVRO.P_DESCRICAO(:SITUACAO, :COR_LABEL); END;");
  sp.ParamByName("SITUACAO").SetAsString("A");
  sp.ExecProc();
  EXPECT_EQ(sp.ParamByName("SITUACAO").AsString(), "AUTORIZADA");
  EXPECT_EQ(sp.ParamByName("COR_LABEL").AsString(), "clGreen");
}
