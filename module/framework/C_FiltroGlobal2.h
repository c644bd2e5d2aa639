#pragma once
// The filter dialog of the newer browses: a grid of criterion rows (connector, field,
// operator, values) that rewrites the query's statement between the WHERE and ORDER BY
// marker lines, tests it and reopens the query. Typed values always go in as literals.
#include "platform/rtl/Variant.h"
#include "platform/ui/Forms.h"

#include <QStringList>
#include <memory>
#include <vector>

class TQuery;
class TUpdateSQL;
class TDataSource;
class TDBGrid;
class TDBComboBox;
class TDBEdit;
class TPanel;
class TToolBar;
class TSpeedButton;
class TStringList;

class TF_FiltroGlobal2 : public TForm {
public:
  explicit TF_FiltroGlobal2(TComponent* AOwner = nullptr);
  ~TF_FiltroGlobal2() override;
  QString ClassName() const override { return QStringLiteral("TF_FiltroGlobal2"); }

  // Shows the dialog; on OK rewrites, tests and reopens MTable and sets OK.
  void Filtro(TQuery*& MTable);

  void B_OKClick(TObject* Sender);
  void B_CancelaClick(TObject* Sender);
  void Q_CriterioAfterInsert();
  void DBComboBox2Change(TObject* Sender);
  void DBEdit1Click(TObject* Sender);
  void DBEdit2Click(TObject* Sender);

  // The statement lines for the criterion rows: the kept lines with the WHERE part put in
  // place and the order part set aside. A value that is not a value of its column's kind
  // shows its box and ends the operation silently.
  static QStringList MontaLinhas(const QStringList& linhas, TQuery& criterios, TQuery& tabela,
                                 QStringList& ordem, bool& temCriterio);

  std::unique_ptr<TQuery> Q_Criterio;
  std::unique_ptr<TUpdateSQL> Upd_Criterio;
  std::unique_ptr<TDataSource> DS_Criterio;
  std::unique_ptr<TQuery> QryTeste;
  TPanel* Panel_ToolBar = nullptr;
  TToolBar* ToolBar1 = nullptr;
  TSpeedButton* B_OK = nullptr;
  TSpeedButton* B_Cancela = nullptr;
  TPanel* Panel2 = nullptr;
  TPanel* DBNavigator1 = nullptr;
  TSpeedButton* nbInsert = nullptr;
  TSpeedButton* nbDelete = nullptr;
  TDBGrid* DBCtrlGrid1 = nullptr;
  TPanel* Panel_Linha = nullptr;
  TDBComboBox* DBComboBox3 = nullptr;  // CONECTOR
  TDBComboBox* DBComboBox1 = nullptr;  // CAMPO
  TDBComboBox* DBComboBox2 = nullptr;  // OPERADOR
  TDBEdit* DBEdit1 = nullptr;          // VALOR1
  TDBEdit* DBEdit2 = nullptr;          // VALOR2

  std::vector<Variant> ParametersValues;
  QString CampoDefault;
  bool OK = false;
};

// The statement of an empty criterion store: no row, the columns' widths fixed.
QString SqlCriterioFiltro();
// Comment-only statements, so rows can be appended and posted without touching the database.
void PreparaAtualizacaoCriterio(TUpdateSQL& upd);
// Every row of `de`, from the first, appended to `para` (reopened empty) field by position.
void CopiaCriterios(TQuery& de, TQuery& para);
