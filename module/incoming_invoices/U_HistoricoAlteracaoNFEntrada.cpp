/*
 * Shows the recorded field changes of one incoming invoice in a read-only grid. The constructor
 * wires the query, its data source and the grid together; the caller then hands over the invoice
 * key and shows the form, and FormShow runs the query. The key has to be set before the form is
 * shown, because it is read at the moment the query opens.
 */
#include "module/incoming_invoices/U_HistoricoAlteracaoNFEntrada.h"

#include "module/framework/C_EntryGrid2.h"
#include "platform/data/DBTables.h"
#include "platform/ui/DBGrids.h"

struct TF_HistoricoAlteracaoNFEntrada::Dados {
  TQuery Q_Historico;
  TDataSource DS_Historico;
};

TF_HistoricoAlteracaoNFEntrada::TF_HistoricoAlteracaoNFEntrada(TComponent* AOwner)
    : TF_Single_Form(AOwner), dados_(std::make_unique<Dados>()) {
  SetName(QStringLiteral("F_HistoricoAlteracaoNFEntrada"));
  SetCaption(QStringLiteral("Histórico de alterações Efetuadas..."));
  SetBounds(0, 0, 860, 420);
  SetPosition(poScreenCenter);
  Q_Historico = &dados_->Q_Historico;
  DS_Historico = &dados_->DS_Historico;
  Q_Historico->SetName(QStringLiteral("Q_Historico"));
  Q_Historico->SetDatabaseName(QStringLiteral("Data_Base"));
  // Old and new values are cut to their first 255 characters for the list.
  Q_Historico->SQL().SetText(QStringLiteral(
      "SELECT /*PRG# 6773*/ DATA, USUARIO, NOME_TABELA, NOME_CAMPO,\n"
      "       SUBSTR(VALOR_ANTERIOR, 1, 255) VALOR_ANTERIOR, SUBSTR(VALOR_NOVO, 1, 255) VALOR_NOVO\n"
      "  FROM TAVRO_MAT.HISTORICO_ALTERACAO_NF_ENTRADA\n"
      " WHERE SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
      " ORDER BY DATA, NOME_TABELA, NOME_CAMPO"));
  // The handler reads sequencialNota_ when the query opens, not when it is assigned here, so a key
  // set after construction still reaches the parameter.
  Q_Historico->BeforeOpen = [this](TDataSet*) {
    Q_Historico->ParamByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).SetAsFloat(sequencialNota_);
  };
  DS_Historico->SetDataSet(Q_Historico);

  DBGrid1 = new TDBGrid(this);
  DBGrid1->SetName(QStringLiteral("DBGrid1"));
  DBGrid1->SetParent(this);
  DBGrid1->SetAlign(alClient);
  DBGrid1->SetReadOnly(true);
  DBGrid1->SetDataSource(DS_Historico);
  struct Coluna {
    const char* campo;
    const char* titulo;
    int largura;
  };
  static const Coluna kColunas[] = {{"DATA", "Data", 120},          {"USUARIO", "Usuário", 90},
                                    {"NOME_TABELA", "Tabela", 140}, {"NOME_CAMPO", "Campo", 140},
                                    {"VALOR_ANTERIOR", "Valor Anterior", 160}, {"VALOR_NOVO", "Valor Novo", 160}};
  for (const Coluna& c : kColunas) {
    TColumn* col = DBGrid1->Columns()->Add();
    col->SetFieldName(QString::fromLatin1(c.campo));
    col->Title()->SetCaption(QString::fromUtf8(c.titulo));
    col->SetWidth(c.largura);
  }
  DBGrid1->OnTitleClick = [this](TColumn* c) { CliqueTituloGrid(DBGrid1, c); };
  DoCreate();
}

TF_HistoricoAlteracaoNFEntrada::~TF_HistoricoAlteracaoNFEntrada() {
  // The grid outlives this body and dados_, so it must let go of the data source before that is
  // destroyed.
  if (DBGrid1) DBGrid1->SetDataSource(nullptr);
}

void TF_HistoricoAlteracaoNFEntrada::FormShow(TObject* Sender) {
  TF_Single_Form::FormShow(Sender);
  // Open does nothing on an open query, so it is closed first to read the present key.
  Q_Historico->Close();
  Q_Historico->Open();
}
