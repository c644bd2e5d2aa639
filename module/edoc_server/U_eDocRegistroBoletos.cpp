// Registration of the slips of the manager's NF-e with the slip-registration service: the
// titles chosen by page, their nosso número drawn first, the service's client called, and the
// first registered slip opened.
#include "module/edoc_server/U_eDoc.h"
#include "module/edoc_server/U_eDocServicos.h"
#include "module/edoc_control/U_PassosRomaneio.h"


#include "module/edoc_server/U_eDoc_p.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "module/bank_slips/plugboleto/U_PlugBoleto.h"

namespace {

// The registered client; nothing registered (a test that put its own back) is the module's.
std::unique_ptr<IRegistroBoletos> NovoRegistro() {
  RegistrarPlugBoleto();  // the default, once more: harmless
  return NovoRegistroBoletos();
}

// Closing first makes the Open run the query again, and with it the BeforeOpen handler that
// refills its keys or parameters.
void ReabrirRegistroBoletos(TQuery* q) {
  q->Close();
  q->Open();
}

}  // namespace


// The handlers feed one another: Q_NotasPlugBoleto reads Q_Romaneio, Q_ParametrosPlugBoleto reads
// the notes query of the page shown, and Q_SolicitaPlugBoleto and Q_Obs_Bancos read
// Q_ParametrosPlugBoleto. Opening must follow that order, since a handler walks its source as it
// stands and does not open it.
void TF_eDoc::CriarQueriesPlugBoleto() {
  Q_ParametrosPlugBoleto->SQL().SetText(edocpassos::SqlParametrosPlugBoleto());
  Q_NotasPlugBoleto->SQL().SetText(edocpassos::SqlNotasPlugBoleto());
  Q_NotaSaidaPlugBoleto->SQL().SetText(edocpassos::SqlNotaSaidaPlugBoleto());
  Q_SolicitaPlugBoleto->SQL().SetText(edocpassos::SqlSolicitaPlugBoleto());
  Q_Obs_Bancos->SQL().SetText(edocpassos::SqlObsBancos());
  for (TQuery* q : {Q_NotasPlugBoleto, Q_NotaSaidaPlugBoleto, Q_SolicitaPlugBoleto, Q_Obs_Bancos})
    q->SetDatabaseName(QStringLiteral("Data_Base"));
  Q_NotasPlugBoleto->BeforeOpen = [this](TDataSet*) {
    // Key 13 is emptied before the Active test, so a closed Q_Romaneio leaves no romaneios from an
    // earlier open. The walk leaves Q_Romaneio at its end.
    LimpaClausulaIn(13);
    if (!Q_Romaneio->Active()) return;
    for (Q_Romaneio->First(); !Q_Romaneio->Eof(); Q_Romaneio->Next())
      InsereClausulaIn(13, Variant(Q_Romaneio->FieldByName(QStringLiteral("SEQUENCIAL_ROMANEIO"))->AsInteger()));
  };
  Q_NotaSaidaPlugBoleto->BeforeOpen = [this](TDataSet*) {
    Q_NotaSaidaPlugBoleto->ParamByName(QStringLiteral("ID_NOTA_FISCAL"))
        .SetValue(edocbd::Vazia(Q_NFe) ? Null() : Q_NFe->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->Value());
  };
  // Key 12 gets the title numbers of Q_ParametrosPlugBoleto, which has to be open by then and is
  // left at its end.
  Q_SolicitaPlugBoleto->BeforeOpen = [this](TDataSet*) {
    LimpaClausulaIn(12);
    for (Q_ParametrosPlugBoleto->First(); !Q_ParametrosPlugBoleto->Eof(); Q_ParametrosPlugBoleto->Next())
      InsereClausulaIn(12, Variant(Q_ParametrosPlugBoleto->FieldByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER"))->AsInteger()));
  };
  Q_Obs_Bancos->BeforeOpen = [this](TDataSet*) {
    // Bank and account come from the row Q_ParametrosPlugBoleto is on at the moment of opening.
    // With no title both parameters go as Null.
    const bool vazia = edocbd::Vazia(Q_ParametrosPlugBoleto);
    Q_Obs_Bancos->ParamByName(QStringLiteral("BANCO"))
        .SetValue(vazia ? Null() : Q_ParametrosPlugBoleto->FieldByName(QStringLiteral("CODIGO_BANCO"))->Value());
    Q_Obs_Bancos->ParamByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE"))
        .SetValue(vazia ? Null() : Q_ParametrosPlugBoleto->FieldByName(QStringLiteral("SEQ_CONTA_CORRENTE_DEFAULT"))->Value());
  };
  // Each open takes the titles of the page shown and appends the order, so every open starts
  // from the design SQL (restaurarSQLPlugBoleto).
  Q_ParametrosPlugBoleto->BeforeOpen = [this](TDataSet*) {
    TQuery& q = *Q_ParametrosPlugBoleto;
    const QStringList ambos{QStringLiteral("CRITERIO-00"), QStringLiteral("CRITERIO-01")};
    if (edocbd::PaginaMostrada(TabSheetRomaneio)) {
      // Key 9 holds outgoing invoice numbers and goes with CRITERIO-01; key 10, on the NF-e page,
      // holds title numbers and goes with CRITERIO-00. Swapping a key or a criterion would compare
      // one kind of number with the other.
      LimpaClausulaIn(9);
      for (Q_NotasPlugBoleto->First(); !Q_NotasPlugBoleto->Eof(); Q_NotasPlugBoleto->Next())
        InsereClausulaIn(9, Variant(Q_NotasPlugBoleto->FieldByName(QStringLiteral("SEQUENCIAL_NOTA_SAIDA"))->AsInteger()));
      // Both criteria go off before one goes on, so the page's own criterion is the one left
      // active whatever the text had.
      AtivaCriteriosSQL(q, ambos, false);
      AtivaCriteriosSQL(q, {QStringLiteral("CRITERIO-01")}, true);
    } else if (edocbd::PaginaMostrada(TabSheetNFe)) {
      LimpaClausulaIn(10);
      for (Q_NotaSaidaPlugBoleto->First(); !Q_NotaSaidaPlugBoleto->Eof(); Q_NotaSaidaPlugBoleto->Next())
        InsereClausulaIn(10, Variant(Q_NotaSaidaPlugBoleto->FieldByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER"))->AsInteger()));
      AtivaCriteriosSQL(q, ambos, false);
      AtivaCriteriosSQL(q, {QStringLiteral("CRITERIO-00")}, true);
    }
    // On a page other than these two the criteria stay as the text has them, but the order and the
    // two parameters are still set.
    q.SQL().Add(QStringLiteral(" ORDER BY T.NOTA_SAIDA, T.SEQUENCIAL_TITULO_RECEBER "));
    q.ParamByName(QStringLiteral("OPCAO_VALOR")).SetAsInteger(0);
    q.ParamByName(QStringLiteral("DATA_BASE")).SetAsDateTime(Date());
  };
}

void TF_eDoc::reabrirNotasPlugBoleto() {
  if (edocbd::PaginaMostrada(TabSheetRomaneio)) ReabrirRegistroBoletos(Q_NotasPlugBoleto);
  else if (edocbd::PaginaMostrada(TabSheetNFe)) ReabrirRegistroBoletos(Q_NotaSaidaPlugBoleto);
}

// The Open runs the BeforeOpen handler, which walks the notes query of the page, so
// reabrirNotasPlugBoleto has to come first.
void TF_eDoc::restaurarSQLPlugBoleto() {
  Q_ParametrosPlugBoleto->Close();
  Q_ParametrosPlugBoleto->SQL().SetText(FSQLPlugBoleto);
  Q_ParametrosPlugBoleto->Open();
}

void TF_eDoc::fecharQueriesPlugBoleto() {
  for (TQuery* q : {Q_NotasPlugBoleto, Q_NotaSaidaPlugBoleto, Q_ParametrosPlugBoleto, Q_SolicitaPlugBoleto, Q_Obs_Bancos})
    q->Close();
}

void TF_eDoc::gerarNossoNumero(double sequencial_titulo_receber) {
  edocpassos::GerarNossoNumeroTitulo(sequencial_titulo_receber);
}

// Runs the whole registration: the page's notes, then their titles, the missing bank numbers, the
// client's inclusion, and last the status query and the opening of a slip. Each step reads the
// queries left open by the one before.
void TF_eDoc::incluirBoletosPlugBoleto() {
  struct Fim {
    TF_eDoc* f;
    // The destructor empties the four keys filled by the BeforeOpen handlers and closes the
    // queries on each way out, an exception included, so no list is left for the next run.
    ~Fim() {
      for (int chave : {9, 10, 12, 13}) LimpaClausulaIn(chave);
      f->fecharQueriesPlugBoleto();
    }
  } fim{this};
  reabrirNotasPlugBoleto();
  restaurarSQLPlugBoleto();
  TQuery& titulos = *Q_ParametrosPlugBoleto;
  titulos.First();
  const QString numero = edocbd::Campo(&titulos, "NUMERO_TITULO_BANCO");
  // The first title decides for the whole list: when its number is empty or ".", all titles shown
  // go through gerarNossoNumero; otherwise none does.
  if (!titulos.IsEmpty() && (numero.isEmpty() || numero == QLatin1String("."))) {
    // The numbers are copied out first, so the walk over the query is finished before
    // gerarNossoNumero starts on the titles.
    QList<double> todos;
    for (titulos.First(); !titulos.Eof(); titulos.Next())
      todos << titulos.FieldByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER"))->AsFloat();
    for (double t : todos) gerarNossoNumero(t);
    // Opened anew so that the client receives the titles with the numbers just drawn, not the rows
    // read before.
    restaurarSQLPlugBoleto();
  }
  RichProgresso->Lines()->Add(QStringLiteral("Incluindo Boletos no PlugBoleto. Por Favor, Aguarde..."));
  {
    // Putting the cursor back in a destructor covers the rethrown EAbort as well as the normal
    // end.
    struct Espera {
      TCursor anterior = Screen->Cursor();
      Espera() { Screen->SetCursor(crHourGlass); }
      ~Espera() { Screen->SetCursor(anterior); }
    } espera;
    try {
      NovoRegistro()->IncluiBoletosPlugBoleto(this, titulos, *Q_Obs_Bancos, RichProgresso);
    } catch (const EAbort&) {
      throw;
    } catch (const Exception& e) {
      // The client's failure ends its inclusion, not the run: the titles it already took
      // still get their status, PDF and stored slip below.
      exibirLog(e.Message(), clRed);
    }
    Aguardar(150);
  }
  imprimirBoletosRegistrados();
}

// Needs Q_ParametrosPlugBoleto still open, because the BeforeOpen handler of Q_SolicitaPlugBoleto
// takes its titles from there. With no row to ask about it returns without calling the client.
void TF_eDoc::imprimirBoletosRegistrados() {
  ReabrirRegistroBoletos(Q_SolicitaPlugBoleto);
  if (Q_SolicitaPlugBoleto->IsEmpty()) return;
  NovoRegistro()->ConsultaBoletosPlugBoleto(this, *Q_SolicitaPlugBoleto, QStringLiteral("GESTAO_VENDAS"),
                                              QStringLiteral("E-DOC"), QString(), RichProgresso);
  // The client was handed this query and may have moved it, so it goes back to the first row,
  // whose slip is the one opened.
  Q_SolicitaPlugBoleto->First();
  abrirBoletoRegistrado(Q_SolicitaPlugBoleto->FieldByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER"))->AsFloat());
}
