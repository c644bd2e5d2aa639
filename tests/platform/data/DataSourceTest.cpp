// What data-aware controls hear through a data source.
#include "Fixture.h"

namespace {

// Records as text what a data link is told, so a test can compare the whole order of notifications
// at once. States appear as their enum numbers (0 inactive, 1 browse, 2 edit), and a data change
// without a field reads as "record". UpdateData logs first and then runs onUpdate, so whatever the
// hook changes is listed after "update". The tests attach it to a source and drive the dataset.
class Recorder : public TDataLink {
 public:
  std::vector<std::string> events;
  std::function<void()> onUpdate;
  void ActiveChanged() override { events.push_back(Active() ? "active" : "inactive"); }
  void StateChanged() override { events.push_back("state " + std::to_string(DataSource()->State())); }
  void DataChanged(TField* f) override {
    events.push_back(f ? "field " + f->FieldName().toStdString() : "record");
  }
  void UpdateData() override {
    events.push_back("update");
    if (onUpdate) onUpdate();
  }
};

}  // namespace

TEST_F(DataTest, LinksHearOfOpeningStatesRecordsAndFields) {
  exec("CREATE TABLE T (ID NUMBER, NOME VARCHAR2(10))");
  exec("INSERT INTO T VALUES (1, 'a')");
  exec("INSERT INTO T VALUES (2, 'b')");
  auto q = query("SELECT * FROM T ORDER BY ID", true);
  TDataSource ds;
  ds.SetDataSet(q.get());
  int stateChanges = 0;
  std::vector<TField*> dataChanges;
  ds.OnStateChange = [&](TDataSource*) { ++stateChanges; };
  ds.OnDataChange = [&](TDataSource*, TField* f) { dataChanges.push_back(f); };
  Recorder link;
  link.SetDataSource(&ds);
  // Drops whatever attaching the link reported.
  link.events.clear();

  q->Open();
  q->Next();
  EXPECT_TRUE(link.Edit());  // AutoEdit
  // What the user typed reaches the field when the row is posted.
  link.onUpdate = [&] { q->FieldByName("NOME")->SetAsString("digitado"); };
  // Post first asks the link for pending input; the hook writes NOME, hence "field NOME" between
  // "update" and the return to browse.
  q->Post();
  EXPECT_EQ(q->FieldByName("NOME")->AsString(), "digitado");
  EXPECT_EQ(link.events,
            (std::vector<std::string>{"active", "state 1", "record", "record", "state 2", "record",
                                      "update", "field NOME", "state 1", "record"}));
  // Browse on opening, edit, and browse again after the post.
  EXPECT_EQ(stateChanges, 3);
  EXPECT_EQ(dataChanges.back(), nullptr);

  link.events.clear();
  q->DisableControls();
  q->First();
  q->Next();
  q->EnableControls();
  // Two moves made while controls were disabled arrive as one refresh.
  EXPECT_EQ(link.events, (std::vector<std::string>{"state 1", "record"}));

  link.events.clear();
  ds.SetAutoEdit(false);
  EXPECT_FALSE(link.Edit());
  ds.SetEnabled(false);
  EXPECT_EQ(ds.State(), dsInactive);
  q->Close();
  // Disabling already reported the source as inactive, so closing the dataset adds nothing.
  EXPECT_EQ(link.events, (std::vector<std::string>{"inactive", "state 0"}));
}

TEST_F(DataTest, DestroyingEitherEndDetachesTheOther) {
  auto q = query("SELECT 1 A FROM DUAL");
  auto ds = std::make_unique<TDataSource>();
  Recorder link;
  ds->SetDataSet(q.get());
  link.SetDataSource(ds.get());
  q.reset();
  EXPECT_EQ(ds->DataSet(), nullptr);
  EXPECT_FALSE(link.Active());
  ds.reset();
  EXPECT_EQ(link.DataSource(), nullptr);
}
