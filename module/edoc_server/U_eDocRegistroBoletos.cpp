// Registration of the slips of the manager's NF-e with the slip-registration service: the
// titles chosen by page, their nosso número drawn first, the service's client called, and the
// first registered slip opened.
#include "module/edoc_server/U_eDoc.h"
#include "module/edoc_server/U_eDocServicos.h"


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

TCriaRegistroBoletos& Fabrica() {
  static TCriaRegistroBoletos cria;
  return cria;
}

// The registered client; nothing registered (a test that put its own back) is the module's.
std::unique_ptr<IRegistroBoletos> NovoRegistro() {
  if (!Fabrica()) RegistrarPlugBoleto();
  return Fabrica()();
}

// Every open slip title (charging "CO") with its slip data: the payer's address and finance
// e-mail, the default account, the charging parameters' certificate and environment; the two
// optional blocks keep the titles of key 10 or the titles of the outgoing invoices of key 9.
const QString kParametrosPlugBoleto = QStringLiteral(
    "SELECT T.* FROM (\n"
    "SELECT TR.SEQUENCIAL_TITULO_RECEBER, TR.CODIGO_EMPRESA, E.CGC CNPJ, NS.SEQUENCIAL_NOTA_SAIDA, NS.NOTA_SAIDA,\n"
    "       TR.NUMERO_TITULO, TR.CODIGO_CLIENTE, CL.RAZAO_SOCIAL NOME_CLIENTE, CL.CGC CNPJ_CLIENTE,\n"
    "       CL.EMAIL_FINANCEIRO, CL.ENDERECO, CL.NUMERO ENDERECO_NUMERO_PLUGBOLETO, CL.BAIRRO, CL.CEP,\n"
    "       CI.DESCRICAO CIDADE, CL.UF, CL.COMPLEMENTO COMPLEMENTO_CEDENTE, TR.CODIGO_BANCO, B.LOCAL_PAGAMENTO,\n"
    "       B.SEQ_CONTA_CORRENTE_DEFAULT, CC.NUMERO_CONTA CONTA_CORRENTE_DEFAULT,\n"
    "       CC.DIGITO_CONTA DIGITO_CONTA_CORRENTE_DEFAULT, CC.ACEITE_COBRANCA, CC.TIPO_IMPRESSAO_PLUGBOLETO,\n"
    "       NVL(TR.SEQUENCIAL_CONTA_CORRENTE, B.SEQ_CONTA_CORRENTE_DEFAULT)\n"
    "         SEQUENCIAL_CONTA_CORRENTE, TR.NUMERO_TITULO_BANCO, TR.DATA_EMISSAO, TR.DATA_VENCIMENTO,\n"
    "       DECODE(:OPCAO_VALOR, 1, TAVRO_FIN.PKG_TITULO_RECEBER.VALOR_ABERTO(TR.SEQUENCIAL_TITULO_RECEBER, :DATA_BASE),\n"
    "              2, TAVRO_FIN.PKG_TITULO_RECEBER.VALOR_ATUALIZADO(TR.SEQUENCIAL_TITULO_RECEBER, :DATA_BASE),\n"
    "              TR.VALOR) VALOR,\n"
    "       TR.DESCONTO VALOR_DESCONTO, TR.DESCONTO, TR.DATA_DESCONTO, TR.MULTA,\n"
    "       ROUND(NVL(TR.VALOR, 0) * NVL(TR.MULTA, 0) / 100, 2) VALOR_MULTA, 0 DESCONTO_ABATIMENTO,\n"
    "       NVL(CA.DIAS_PROTESTO, 0) DIAS_PROTESTO, DECODE(NVL(CA.DIAS_PROTESTO, 0), 0, '3', '1') CODIGO_PROTESTO,\n"
    "       TR.ID_ESPECIE_COBRANCA, EC.CODIGO_CARTEIRA, TR.ID_INTEGRACAO_PLUGBOLETO,\n"
    "       NVL(PC.CONTA_HOMOLOGADA, 0) \"conta_homologada\",\n"
    "       PC.CERTIFICADO_BOLETO_VENCIMENTO \"certificado_boleto_vencimento\",\n"
    "       NVL(PC.CERTIFICADO_BOLETO_DIAS_AVISO, 0) \"certificado_boleto_dias_aviso\"\n"
    "  FROM TAVRO_FIN.TITULO_RECEBER TR, TAVRO_FIN.RELACIONAMENTO_TITULO_RECEBER R, TAVRO_MAT.NOTA_SAIDA NS,\n"
    "       TAVRO_FIN.ESPECIE_COBRANCA EC, TAVRO_FIN.BANCO B, TAVRO_FIN.CLIENTE CL, TAVRO_FIS.EMPRESA E,\n"
    "       TAVRO_FIN.CONTA_CORRENTE CC, TAVRO_FIN.CIDADE CI, TAVRO_FIN.CARTEIRA CA, TAVRO_FIN.PARAMETROS_COBRANCA PC\n"
    " WHERE TR.DATA_BAIXA IS NULL\n"
    "   AND R.SEQUENCIAL_TITULO_RECEBER = TR.SEQUENCIAL_TITULO_RECEBER\n"
    "   AND NS.SEQUENCIAL_NOTA_SAIDA = R.SEQUENCIAL_NOTA_SAIDA\n"
    "   AND EC.ID_ESPECIE_COBRANCA = TR.ID_ESPECIE_COBRANCA\n"
    "   AND EC.TIPO = 'CO'\n"
    "   AND B.CODIGO_BANCO = TR.CODIGO_BANCO\n"
    "   AND CL.CODIGO_CLIENTE = TR.CODIGO_CLIENTE\n"
    "   AND E.CODIGO_EMPRESA = TR.CODIGO_EMPRESA\n"
    "   AND CC.SEQUENCIAL_CONTA_CORRENTE (+) = B.SEQ_CONTA_CORRENTE_DEFAULT\n"
    "   AND CI.ID_CIDADE (+) = CL.ID_CIDADE\n"
    "   AND CA.CODIGO_CARTEIRA (+) = EC.CODIGO_CARTEIRA\n"
    "   AND PC.CODIGO_EMPRESA (+) = TR.CODIGO_EMPRESA\n"
    "   AND PC.SEQUENCIAL_CONTA (+) = B.SEQ_CONTA_CORRENTE_DEFAULT\n"
    "   AND PC.ID_ESPECIE_COBRANCA (+) = TR.ID_ESPECIE_COBRANCA) T\n"
    " WHERE 1 = 1\n"
    "/*CRITERIO-00(I)*/ AND T.SEQUENCIAL_TITULO_RECEBER IN (SELECT C.NUMERO FROM TAVRO.CLAUSULA_IN C WHERE C.CHAVE = 10) "
    "/*CRITERIO-00(F)*/\n"
    "/*CRITERIO-01(I)*/ AND T.SEQUENCIAL_NOTA_SAIDA IN (SELECT C.NUMERO FROM TAVRO.CLAUSULA_IN C WHERE C.CHAVE = 9) "
    "/*CRITERIO-01(F)*/");

// The outgoing invoices of the romaneios of key 13, a romaneio and its transhipment ones as one.
const QString kNotasPlugBoleto = QStringLiteral(
    "SELECT DISTINCT N.ID_NOTA_FISCAL, NS.SEQUENCIAL_NOTA_SAIDA\n"
    "  FROM TAVRO_NFE.NOTA_FISCAL N, TAVRO_MAT.NOTA_SAIDA NS, TAVRO_VEN.ROMANEIO R\n"
    " WHERE NS.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL\n"
    "   AND R.SEQUENCIAL_ROMANEIO = N.SEQUENCIAL_ROMANEIO\n"
    "   AND (R.SEQUENCIAL_ROMANEIO IN (SELECT C.NUMERO FROM TAVRO.CLAUSULA_IN C WHERE C.CHAVE = 13)\n"
    "        OR R.SEQUENCIAL_ROMANEIO_MESTRE IN (SELECT C.NUMERO FROM TAVRO.CLAUSULA_IN C WHERE C.CHAVE = 13))\n"
    " ORDER BY NS.SEQUENCIAL_NOTA_SAIDA");

const QString kNotaSaidaPlugBoleto = QStringLiteral(
    "SELECT R.SEQUENCIAL_TITULO_RECEBER\n"
    "  FROM TAVRO_MAT.NOTA_SAIDA NS, TAVRO_FIN.RELACIONAMENTO_TITULO_RECEBER R\n"
    " WHERE NS.ID_NOTA_FISCAL = :ID_NOTA_FISCAL\n"
    "   AND R.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA\n"
    " ORDER BY R.SEQUENCIAL_TITULO_RECEBER");

// With the environment and print kind of the title's default account, so the slips are asked
// where the titles were registered.
const QString kSolicitaPlugBoleto = QStringLiteral(
    "SELECT T.SEQUENCIAL_TITULO_RECEBER, T.VALOR, T.ID_INTEGRACAO_PLUGBOLETO, E.CGC CNPJ,\n"
    "       CC.TIPO_IMPRESSAO_PLUGBOLETO, NVL(PC.CONTA_HOMOLOGADA, 0) \"conta_homologada\"\n"
    "  FROM TAVRO_FIN.TITULO_RECEBER T, TAVRO_FIS.EMPRESA E, TAVRO_FIN.BANCO B, TAVRO_FIN.CONTA_CORRENTE CC,\n"
    "       TAVRO_FIN.PARAMETROS_COBRANCA PC\n"
    " WHERE T.SEQUENCIAL_TITULO_RECEBER IN (SELECT C.NUMERO FROM TAVRO.CLAUSULA_IN C WHERE C.CHAVE = 12)\n"
    "   AND E.CODIGO_EMPRESA = T.CODIGO_EMPRESA\n"
    "   AND B.CODIGO_BANCO (+) = T.CODIGO_BANCO\n"
    "   AND CC.SEQUENCIAL_CONTA_CORRENTE (+) = B.SEQ_CONTA_CORRENTE_DEFAULT\n"
    "   AND PC.CODIGO_EMPRESA (+) = T.CODIGO_EMPRESA\n"
    "   AND PC.SEQUENCIAL_CONTA (+) = B.SEQ_CONTA_CORRENTE_DEFAULT\n"
    "   AND PC.ID_ESPECIE_COBRANCA (+) = T.ID_ESPECIE_COBRANCA\n"
    " ORDER BY T.SEQUENCIAL_TITULO_RECEBER");

// The account's own slip observation when it uses one, else its bank's.
const QString kObsBancos = QStringLiteral(
    "SELECT NVL(DECODE(CC.UTILIZA_OBSERVACAO_BOLETO, 1, CC.OBSERVACAO_BOLETO), B.OBSERVACAO_BOLETO) OBSERVACAO_BOLETO\n"
    "  FROM TAVRO_FIN.BANCO B, TAVRO_FIN.CONTA_CORRENTE CC\n"
    " WHERE B.CODIGO_BANCO = :BANCO\n"
    "   AND CC.SEQUENCIAL_CONTA_CORRENTE (+) = :SEQUENCIAL_CONTA_CORRENTE");

void Reabrir(TQuery* q) {
  q->Close();
  q->Open();
}

}  // namespace

void RegistrarRegistroBoletos(TCriaRegistroBoletos cria) { Fabrica() = std::move(cria); }

void TF_eDoc::CriarQueriesPlugBoleto() {
  Q_ParametrosPlugBoleto->SQL().SetText(kParametrosPlugBoleto);
  Q_NotasPlugBoleto->SQL().SetText(kNotasPlugBoleto);
  Q_NotaSaidaPlugBoleto->SQL().SetText(kNotaSaidaPlugBoleto);
  Q_SolicitaPlugBoleto->SQL().SetText(kSolicitaPlugBoleto);
  Q_Obs_Bancos->SQL().SetText(kObsBancos);
  for (TQuery* q : {Q_NotasPlugBoleto, Q_NotaSaidaPlugBoleto, Q_SolicitaPlugBoleto, Q_Obs_Bancos})
    q->SetDatabaseName(QStringLiteral("Data_Base"));
  Q_NotasPlugBoleto->BeforeOpen = [this](TDataSet*) {
    LimpaClausulaIn(13);
    if (!Q_Romaneio->Active()) return;
    for (Q_Romaneio->First(); !Q_Romaneio->Eof(); Q_Romaneio->Next())
      InsereClausulaIn(13, Variant(Q_Romaneio->FieldByName(QStringLiteral("SEQUENCIAL_ROMANEIO"))->AsInteger()));
  };
  Q_NotaSaidaPlugBoleto->BeforeOpen = [this](TDataSet*) {
    Q_NotaSaidaPlugBoleto->ParamByName(QStringLiteral("ID_NOTA_FISCAL"))
        .SetValue(edocbd::Vazia(Q_NFe) ? Null() : Q_NFe->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->Value());
  };
  Q_SolicitaPlugBoleto->BeforeOpen = [this](TDataSet*) {
    LimpaClausulaIn(12);
    for (Q_ParametrosPlugBoleto->First(); !Q_ParametrosPlugBoleto->Eof(); Q_ParametrosPlugBoleto->Next())
      InsereClausulaIn(12, Variant(Q_ParametrosPlugBoleto->FieldByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER"))->AsInteger()));
  };
  Q_Obs_Bancos->BeforeOpen = [this](TDataSet*) {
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
      LimpaClausulaIn(9);
      for (Q_NotasPlugBoleto->First(); !Q_NotasPlugBoleto->Eof(); Q_NotasPlugBoleto->Next())
        InsereClausulaIn(9, Variant(Q_NotasPlugBoleto->FieldByName(QStringLiteral("SEQUENCIAL_NOTA_SAIDA"))->AsInteger()));
      AtivaCriteriosSQL(q, ambos, false);
      AtivaCriteriosSQL(q, {QStringLiteral("CRITERIO-01")}, true);
    } else if (edocbd::PaginaMostrada(TabSheetNFe)) {
      LimpaClausulaIn(10);
      for (Q_NotaSaidaPlugBoleto->First(); !Q_NotaSaidaPlugBoleto->Eof(); Q_NotaSaidaPlugBoleto->Next())
        InsereClausulaIn(10, Variant(Q_NotaSaidaPlugBoleto->FieldByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER"))->AsInteger()));
      AtivaCriteriosSQL(q, ambos, false);
      AtivaCriteriosSQL(q, {QStringLiteral("CRITERIO-00")}, true);
    }
    q.SQL().Add(QStringLiteral(" ORDER BY T.NOTA_SAIDA, T.SEQUENCIAL_TITULO_RECEBER "));
    q.ParamByName(QStringLiteral("OPCAO_VALOR")).SetAsInteger(0);
    q.ParamByName(QStringLiteral("DATA_BASE")).SetAsDateTime(Date());
  };
}

void TF_eDoc::reabrirNotasPlugBoleto() {
  if (edocbd::PaginaMostrada(TabSheetRomaneio)) Reabrir(Q_NotasPlugBoleto);
  else if (edocbd::PaginaMostrada(TabSheetNFe)) Reabrir(Q_NotaSaidaPlugBoleto);
}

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
  TDatabase* db = TDatabase::Find(QStringLiteral("Data_Base"));
  try {
    if (!db->InTransaction()) db->StartTransaction();
    edocbd::Executa(QStringLiteral("BEGIN TAVRO_FIN.PKG_TITULO_RECEBER.GERANOSSONUMERO(:P_SEQUENCIAL_TITULO_RECEBER); END;"),
                    {{"P_SEQUENCIAL_TITULO_RECEBER", Variant(sequencial_titulo_receber)}});
    db->Commit();
  } catch (const EAbort&) {
    throw;
  } catch (const Exception&) {
    // The title goes to the service without its number.
    if (db->InTransaction()) db->Rollback();
  }
}

void TF_eDoc::incluirBoletosPlugBoleto() {
  struct Fim {
    TF_eDoc* f;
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
  if (!titulos.IsEmpty() && (numero.isEmpty() || numero == QLatin1String("."))) {
    QList<double> todos;
    for (titulos.First(); !titulos.Eof(); titulos.Next())
      todos << titulos.FieldByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER"))->AsFloat();
    for (double t : todos) gerarNossoNumero(t);
    restaurarSQLPlugBoleto();
  }
  RichProgresso->Lines()->Add(QStringLiteral("Incluindo Boletos no PlugBoleto. Por Favor, Aguarde..."));
  {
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
      // The client's failures end the run in the log; nothing is asked of the slips.
      exibirLog(e.Message(), clRed);
      return;
    }
    Aguardar(150);
  }
  imprimirBoletosRegistrados();
}

void TF_eDoc::imprimirBoletosRegistrados() {
  Reabrir(Q_SolicitaPlugBoleto);
  if (Q_SolicitaPlugBoleto->IsEmpty()) return;
  NovoRegistro()->ConsultaBoletosPlugBoleto(this, *Q_SolicitaPlugBoleto, QStringLiteral("GESTAO_VENDAS"),
                                              QStringLiteral("E-DOC"), QString(), RichProgresso);
  Q_SolicitaPlugBoleto->First();
  abrirBoletoRegistrado(Q_SolicitaPlugBoleto->FieldByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER"))->AsFloat());
}
