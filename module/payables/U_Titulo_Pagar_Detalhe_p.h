#pragma once
// What the units of the payable detail share: its datasets, the statements, the browse it
// edits and small helpers for fields, configuration and control states.
#include "module/payables/U_Titulo_Pagar_Detalhe.h"

#include "platform/data/DBTables.h"
#include "platform/ui/Graphics.h"

#include <QString>

#include <memory>

class TControl;
class TppReport;
class TF_Titulo_Pagar;

struct TF_Titulo_Pagar_Detalhe::Proprios {
  TQuery Q_Custo_Titulo_Pagar, Q_Total_Custo, Q_Titulo_Modalidade, Q_Total_Modalidade, Q_HistoricoOcorrencia,
      Q_TituloPagarAnexos, Q_NotaEntrada, Q_Total, Q_TipoBaixa, Q_TitulosAdiantamento, Q_Conversao, Q_ConversaoOrigem,
      Q_ConversaoDestino, Q_Cotacao, Q_Aux, Q_Baixa, Q_ConfigTavro, Q_Resumo, Q_ValorAtualizado,
      Q_HistoricoCancelamentoPagFor, Q_HistoricoCancelamento, Q_HistoricoAprovacao, Q_Parametros;
  TUpdateSQL Upd_Custo_Titulo_Pagar, Upd_Titulo_Modalidade, Upd_HistoricoOcorrencia, UPD_TituloPagarAnexos;
  std::unique_ptr<TDataSource> DS_Custo, DS_Titulo_Modalidade, DS_Baixa, DS_NotaEntrada, DS_TipoBaixa,
      DS_TitulosAdiantamento, DS_ConversaoOrigem, DS_ConversaoDestino, DS_HistoricoOcorrencia, DS_Anexos,
      DS_HistoricoCancelamentoPagFor, DS_HistoricoCancelamento, DS_HistoricoAprovacao, DS_Resumo;
  // Items of RG_Origem as built: their letters, in order.
  QString letras;
  // Captions FormShow extends, as designed.
  QString legendaNacional, legendaEstrangeira1, legendaEstrangeira2, legendaEstrangeira;
  // The unlink the origin choice confirmed, done with the title's save.
  bool desvincularNota = false;
  // The origin group is being put back: no question again.
  bool voltandoOrigem = false;
  // The title was stored in this opening.
  bool gravou = false;
  // A save posted the title and asked for the split's rebuild once it is applied.
  bool custoPendente = false;
  // ... and it ran: the tab's rows are read again after the save.
  bool custoRefeito = false;
  // The value exit found the split to rebuild before writing the value: the store it runs
  // rebuilds it though the stored value now equals the row.
  bool custoDecidido = false;
  std::unique_ptr<TDataSource> DS_Total_Custo;
  // The advance balance on the invoice page, the payment-history printout and its logo, read once.
  std::unique_ptr<TDataSource> DS_Total;
  std::shared_ptr<TppReport> RB_Relatorio;
  bool logoHistorico = false;
};

namespace tpdetalhe {

// Statements of the detail.
QString Baixa();
QString ConfigTavro();
QString Resumo();
QString ValorAtualizado();
QString Aux();
QString HistoricoCancelamentoPagFor();
QString HistoricoCancelamento();
QString HistoricoAprovacao();
QString Parametros();
QString ConversaoOrigem();
QString ConversaoDestino();
QString Conversao();
QString ChaveConversao();
QString CifrasDoTitulo();
QString OrdemVenda();

// The browse that owns the detail (the global one when the owner is another form).
TF_Titulo_Pagar* Browse(const TF_Titulo_Pagar_Detalhe& f);
// The browse was shown by a user (not only created by the invoice header).
bool BrowseNaTela(const TF_Titulo_Pagar_Detalhe& f);
std::unique_ptr<TQuery> Consulta(const QString& sql);
// Null when the row has no such column.
TField* Campo(TDataSet* d, const char* nome);
QString Texto(TDataSet* d, const char* nome);
double Numero(TDataSet* d, const char* nome);
bool Editando(const TDataSet* d);
int Configuracao(const char* coluna);
QString ConfiguracaoTexto(const char* coluna);
// Enabled or not, painted white or with `desligada` when it is an edit.
void Liga(TControl* c, bool liga, TColor desligada = clBtnFace);
// Editable (enabled, not read-only) or read-only, for edits, memos and the origin group.
void Editavel(TControl* c, bool editavel);
// Reopens a query with its parameters as they are.
void Reabre(TQuery& q);

}  // namespace tpdetalhe
