// The SMP risk-management service's buttons: the load registered as an SMP (its truck with the
// tracker, trailers, driver and route points), the SMP cancelled, the SMP's state asked.
#include <QRegularExpression>

#include "module/integrations/console/ConexaoIntegracao.h"
#include "module/integrations/monitoramento/Monitoramento_p.h"
#include "module/integrations/monitoramento/U_IntegracaoMonitoramentoViagens.h"
#include "module/integrations/smp/ApisulLogProd.h"
#include "platform/data/DBTables.h"
#include "platform/net/HttpClient.h"
#include "platform/rtl/Instante.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"

using monitoramento::MensagemDe;
using monitoramento::Num;
using net::soap::TRemotable;

namespace {

// The carrier is outer joined, so a load without one still gives its row, with a null CNPJ. Date
// and time of departure are separate columns that the sending handler joins into one text.
const char* const kRomaneioApisul =
    "SELECT T.CGC TRANSPORTADORA_CNPJ, R.DATA_SAIDA, R.HORARIO_SAIDA, R.OBSERVACOES, R.ID_TIPO_OPERACAO_TRANSP\n"
    "  FROM TAVRO_VEN.ROMANEIO R, TAVRO_FIS.EMPRESA EMP, TAVRO_VEN.TRANSPORTADORA T\n"
    " WHERE R.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
    "   AND R.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO\n"
    "   AND EMP.CODIGO_EMPRESA = R.CODIGO_EMPRESA\n"
    "   AND T.SEQUENCIAL_TRANSPORTADORA (+) = R.SEQUENCIAL_TRANSPORTADORA";

// Its parameter comes from the row of kRomaneioApisul, so that query has to be open before this
// one is bound.
const char* const kTipoOperacaoApisul =
    "SELECT T.CODIGO_INTEGRACAO_APISULLOG\n"
    "  FROM TAVRO_VEN.TIPO_OPERACAO_TRANSP T\n"
    " WHERE T.ID_TIPO_OPERACAO_TRANSP = :ID_TIPO_OPERACAO_TRANSP";

// One row per plate of the load (truck, then the two trailers), blanks and hyphens removed.
const char* const kVeiculoApisul =
    "SELECT X.PLACA, X.TIPO, X.TIPOFROTA, X.TRANSPORTADORA_CNPJ, X.RASTREADOR, X.ID_FABRICANTE, X.ID_TIPO_COMUNICACAO\n"
    "  FROM (SELECT REPLACE(REPLACE(DECODE(N.ORDEM, 1, R.PLACA_VEICULO, 2, R.PLACA_REBOQUE, R.PLACA_REBOQUE2), ' ', ''),\n"
    "                       '-', '') PLACA,\n"
    "               DECODE(N.ORDEM, 1, 'PLACA_VEICULO', 2, 'PLACA_CARRETA', 'PLACA_CARRETA2') TIPO, N.ORDEM,\n"
    "               TF.DESCRICAO TIPOFROTA, T.CGC TRANSPORTADORA_CNPJ, E.RASTREADOR, E.ID_FABRICANTE,\n"
    "               E.ID_TIPO_COMUNICACAO\n"
    "          FROM TAVRO_VEN.ROMANEIO R, TAVRO_VEN.TRANSPORTADORA T, TAVRO_FRO.EQUIPAMENTO E, TAVRO_FRO.TIPO_FROTA TF,\n"
    "               (SELECT 1 ORDEM FROM DUAL UNION ALL SELECT 2 FROM DUAL UNION ALL SELECT 3 FROM DUAL) N\n"
    "         WHERE R.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
    "           AND R.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO\n"
    "           AND T.SEQUENCIAL_TRANSPORTADORA = R.SEQUENCIAL_TRANSPORTADORA\n"
    "           AND E.ID_EQUIPAMENTO = R.CODIGO_VEICULO\n"
    "           AND TF.CODIGO_TIPO = E.CODIGO_TIPO) X\n"
    " WHERE X.PLACA IS NOT NULL\n"
    " ORDER BY X.ORDEM";

// A load whose driver code matches no employee gives no row, and the request then goes without a
// driver list. The entity is outer joined: without it the document is null and the DECODE falls to
// its default, so TIPOMOTORISTA is 2 for a 'J' entity and 1 for anything else.
const char* const kMotoristaApisul =
    "SELECT F.NOME MOTORISTA_NOME, EN.CPF_CNPJ CPF_CNPJ_MOTO, DECODE(EN.TIPO_ENTIDADE, 'J', 2, 1) TIPOMOTORISTA\n"
    "  FROM TAVRO_VEN.ROMANEIO R, TAVRO_RH.FUNCIONARIO F, TAVRO_VEN.ENTIDADE EN\n"
    " WHERE R.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
    "   AND R.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO\n"
    "   AND F.CODIGO_FUNCIONARIO = R.CODIGO_MOTORISTA\n"
    "   AND EN.ID_ENTIDADE (+) = F.ID_ENTIDADE";

// The company first (its loading order is null), then one point per customer and delivery
// address of the load's orders, outside Brazil left out.
const char* const kLocalEntregaApisul =
    "SELECT X.CODIGO_CLIENTE, X.NOME_FANTASIA, X.ENDERECO, X.NUMERO, X.MUNICIPIO, X.BAIRRO, X.ESTADO, X.CEP, X.PROJETO,\n"
    "       X.TIPO_CARGA, X.VALOR, X.ORDEM_CARREGAMENTO\n"
    "  FROM (SELECT EMP.CODIGO_EMPRESA CODIGO_CLIENTE, EMP.RAZAO_SOCIAL NOME_FANTASIA, EMP.ENDERECO, EMP.NUMERO,\n"
    "               EMP.CIDADE MUNICIPIO, EMP.BAIRRO, EMP.UF ESTADO, EMP.CEP, 'DEMAIS PERCURSOS' PROJETO,\n"
    "               'DIVERSOS' TIPO_CARGA, TO_NUMBER(NULL) VALOR, TO_NUMBER(NULL) ORDEM_CARREGAMENTO\n"
    "          FROM TAVRO_FIS.EMPRESA EMP\n"
    "         WHERE EMP.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
    "        UNION ALL\n"
    "        SELECT A.CODIGO_CLIENTE, A.NOME_FANTASIA, SUBSTR(A.RUA, 1, 49 - NVL(LENGTH(A.NUM), 0)) || ',' || A.NUM,\n"
    "               A.NUM, SUBSTR(A.MUNICIPIO, 1, 30), SUBSTR(A.BAIRRO, 1, 30), A.ESTADO, TAVRO.SO_NUMERO(A.CEP),\n"
    "               'DEMAIS PERCURSOS', 'DIVERSOS', NVL(SUM(NS.VALOR_TOTAL), 0), A.ORDEM_CARREGAMENTO\n"
    "          FROM (SELECT P.SEQUENCIAL_PEDIDO, C.CODIGO_CLIENTE,\n"
    "                       SUBSTR(REPLACE(REPLACE(REPLACE(C.RAZAO_SOCIAL, 'Ç', 'C'), 'Ã', 'A'), 'Õ', 'O'), 1, 60)\n"
    "                         NOME_FANTASIA,\n"
    "                       TRIM(DECODE(P.ID_LOCAL_ENTREGA, NULL, C.ENDERECO, L.ENDERECO)) RUA,\n"
    "                       TRIM(DECODE(P.ID_LOCAL_ENTREGA, NULL, C.NUMERO, L.NUMERO)) NUM,\n"
    "                       DECODE(P.ID_LOCAL_ENTREGA, NULL, CC.DESCRICAO, CL.DESCRICAO) MUNICIPIO,\n"
    "                       DECODE(P.ID_LOCAL_ENTREGA, NULL, C.BAIRRO, L.BAIRRO) BAIRRO,\n"
    "                       DECODE(P.ID_LOCAL_ENTREGA, NULL, NVL(C.UF, CC.UF), CL.UF) ESTADO,\n"
    "                       DECODE(P.ID_LOCAL_ENTREGA, NULL, C.CEP, L.CEP) CEP, P.ORDEM_CARREGAMENTO\n"
    "                  FROM TAVRO_VEN.PEDIDO P, TAVRO_FIN.CLIENTE C, TAVRO_FIN.LOCAL_ENTREGA L, TAVRO_FIN.CIDADE CC,\n"
    "                       TAVRO_FIN.CIDADE CL\n"
    "                 WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
    "                   AND P.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO\n"
    "                   AND NVL(P.SITUACAO, 'A') <> 'C'\n"
    "                   AND C.CODIGO_CLIENTE = NVL(P.CODIGO_CLIENTE_REMESSA, P.CODIGO_CLIENTE)\n"
    "                   AND L.ID_LOCAL_ENTREGA (+) = P.ID_LOCAL_ENTREGA\n"
    "                   AND CC.ID_CIDADE (+) = C.ID_CIDADE\n"
    "                   AND CL.ID_CIDADE (+) = L.ID_CIDADE) A,\n"
    "               TAVRO_MAT.NOTA_SAIDA NS\n"
    "         WHERE NVL(A.ESTADO, 'EX') <> 'EX'\n"
    "           AND NS.SEQUENCIAL_PEDIDO (+) = A.SEQUENCIAL_PEDIDO\n"
    "         GROUP BY A.CODIGO_CLIENTE, A.NOME_FANTASIA, A.RUA, A.NUM, A.MUNICIPIO, A.BAIRRO, A.ESTADO, A.CEP,\n"
    "                  A.ORDEM_CARREGAMENTO) X\n"
    " ORDER BY X.ORDEM_CARREGAMENTO DESC";

// The statuses after which the service lets the load register a new SMP.
bool Reutilizavel(const QString& status) {
  // The comparison is exact, accents and case included, so a status spelled in another way counts
  // as not reusable, and so does an empty one. The accented status goes through fromUtf8 because
  // Latin-1 decoding would split its accented letter into two characters.
  return status == QLatin1String("Cancelada") || status == QString::fromUtf8("Não aprovada") ||
         status == QLatin1String("Recusada");
}

// The request with the access token's value masked.
QString SemTokenSoap(const QString& pedido) {
  // The first group keeps the opening tag with its optional namespace prefix and attributes, the
  // second the start of the closing tag; only the text between them is replaced. For example
  // <ns1:token>12345</ns1:token> becomes <ns1:token>********</ns1:token>. After the word token
  // only a space or the end of the tag may follow, so an element with a longer name is left alone.
  static const QRegularExpression token(QStringLiteral("(<(?:[\\w.-]+:)?token(?:\\s[^>]*)?>)[^<]*(</)"));
  // The replacement works in place, so it runs on a copy and the caller's text keeps its value.
  return QString(pedido).replace(token, QStringLiteral("\\1********\\2"));
}

// Accepts a null answer and gives an empty list for it, so callers can loop without a test. The
// static vector is needed because the function returns a reference. A list taken from an answer
// must not be used after that answer is destroyed.
const std::vector<std::unique_ptr<TRemotable>>& Mensagens(const TRemotable* r, const char* campo) {
  static const std::vector<std::unique_ptr<TRemotable>> nenhuma;
  return r ? r->Lista(campo) : nenhuma;
}

// Takes a reference, so the caller tests the list's pointer for null first, as the message loops
// here do.
QString CodigoSmp(const TRemotable& m) { return QString::number(m.Inteiro("Codigo")); }

// Only prepares the query: binding and opening are left to the handlers. The SQL is read as UTF-8
// because the route point query holds accented letters in its REPLACE calls.
std::unique_ptr<TQuery> QuerySmp(const char* nome, const char* sql) {
  auto q = std::make_unique<TQuery>();
  q->SetName(QString::fromLatin1(nome));
  q->SetDatabaseName(QStringLiteral("Data_Base"));
  q->SQL().SetText(QString::fromUtf8(sql));
  return q;
}

// The load's SMP reference and monitoring state.
void AtualizaRomaneio(double romaneio, int status, const QString& referencia) {
  // One statement serves both directions. With a reference such as 4711/25 the text holds the
  // parameter :ID_INTEGRACAO_APISUL; with an empty one it holds the word NULL, which detaches the
  // load from its SMP. The status is written in the same statement, so reference and state cannot
  // drift apart.
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(QStringLiteral("UPDATE TAVRO_VEN.ROMANEIO SET STATUS_MONITORAMENTO = :STATUS_MONITORAMENTO,\n"
                                 "       ID_INTEGRACAO_APISUL = %1\n"
                                 " WHERE SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO")
                      .arg(referencia.isEmpty() ? QStringLiteral("NULL") : QStringLiteral(":ID_INTEGRACAO_APISUL")));
  q.ParamByName(QStringLiteral("STATUS_MONITORAMENTO")).SetAsInteger(status);
  // The parameter is part of the text only when there is a reference, so the binding has to follow
  // the same test as the text above.
  if (!referencia.isEmpty()) q.ParamByName(QStringLiteral("ID_INTEGRACAO_APISUL")).SetAsString(referencia);
  q.ParamByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).SetAsFloat(romaneio);
  q.ExecSQL();
}

}  // namespace

// Has to run before any of the three buttons is used: the send handler dereferences these queries
// without a test, and the request hook is installed here too.
void TF_IntegracaoMonitoramentoViagens::CriaQuerysSmp() {
  Q_RomaneioApisul = QuerySmp("Q_RomaneioApisul", kRomaneioApisul);
  Q_TipoOPeracaoApisul = QuerySmp("Q_TipoOPeracaoApisul", kTipoOperacaoApisul);
  Q_VeiculoApisul = QuerySmp("Q_VeiculoApisul", kVeiculoApisul);
  Q_MotoristaApisul = QuerySmp("Q_MotoristaApisul", kMotoristaApisul);
  Q_LocalEntregaApisul = QuerySmp("Q_LocalEntregaApisul", kLocalEntregaApisul);
  // The hook captures the form, so HTTPRIO must not call it after the form is gone. It hands over
  // the request before execution, which makes the text available to the log even when the call
  // then fails.
  HTTPRIO.OnBeforeExecute = [this](const std::string& operacao, const std::string& pedido) {
    HTTPRIOBeforeExecute(QString::fromStdString(operacao), pedido);
  };
}

// Leaves the SOAP text in mmRequest, from where the send handler takes it for its log rows. The
// token is masked later, when ContextoSmp::Log writes the row.
void TF_IntegracaoMonitoramentoViagens::HTTPRIOBeforeExecute(const QString&, const std::string& SOAPRequest) {
  mmRequest->Lines()->SetText(QString::fromUtf8(SOAPRequest));
}

namespace {

// What the three handlers share: the integration parameters the login left open, the token,
// the rows they write.
struct ContextoSmp {
  // A reference to the form, not a copy: the context is a local of one click and reads the form's
  // current values each time it logs.
  TF_IntegracaoMonitoramentoViagens& f;
  QString recurso;
  double api = 0;

  // With the parameter query closed or empty, the resource stays empty and the API id 0, and the
  // handler goes on with these values. They are read once, so opening other parameters during the
  // click does not change what the log rows name.
  explicit ContextoSmp(TF_IntegracaoMonitoramentoViagens& form) : f(form) {
    const TQuery& p = *f.Q_ParametrosIntegracao;
    if (p.Active() && !p.IsEmpty()) {
      recurso = p.FieldByName(QStringLiteral("NOME_RECURSO"))->AsString();
      api = p.FieldByName(QStringLiteral("ID_INTEGRACAO_API"))->AsFloat();
    }
  }
  // The API's token as a 32-bit integer: 0 without one; a text that is no integer raises.
  int Token() const {
    // The query is tested again here because the constructor accepts a closed or empty one, and
    // reading the field needs a row.
    const TQuery& p = *f.Q_ParametrosIntegracao;
    if (!p.Active() || p.IsEmpty()) return 0;
    const TField* t = p.FieldByName(QStringLiteral("TOKEN"));
    return t->IsNull() ? 0 : StrToInt(t->AsString());
  }
  // The SMP handlers write all their log rows through this method, so the masking of the token has
  // a single place. The load's number is the row's key, and the status is whatever the handler
  // chose, not one read from the connection.
  void Log(const QString& prefixo, const QString& resposta, const QString& pedido, int status) {
    f.GravarLogIntegracao(recurso, 0, prefixo, resposta, SemTokenSoap(pedido), Num(f.vSequencialRomaneio), status, api);
  }
  // Takes the memo's whole text as it stands at the call, so lines added to it afterwards are not
  // in the log row. Moving a message across a Log call changes what is stored.
  QString Memo() const { return f.memoRetorno->Lines()->Text(); }
  // A null answer shows nothing, so the refusal branches can pass the answer on without testing it
  // first.
  void Erros(const TRemotable* r) {
    for (const auto& m : Mensagens(r, "MensagensErro"))
      if (m) f.exibirLog(QStringLiteral("Código: ") + CodigoSmp(*m) + QStringLiteral(" - Mensagem: ") + m->Texto("Mensagem"), clRed);
  }
};

}  // namespace

// Sends the load in one pass: check that it has no SMP, read its data, build the request tree,
// call the service, then store the reference and log. The load's row changes only after a
// confirmed insertion, so a failure in the earlier steps leaves it as it was.
void TF_IntegracaoMonitoramentoViagens::btnApisulEnviaClick(TObject*) {
  AbreDoRomaneio(*Q_ValidaStatusRomaneio);
  // A filled year means the load is already registered. The test comes before anything is built or
  // sent, so a second click does not register the same load twice.
  if (!Q_ValidaStatusRomaneio->FieldByName(QStringLiteral("ANOSMP"))->IsNull()) {
    exibirLog(QStringLiteral("Romaneio já possui SMP"), clGreen);
    return;
  }
  ContextoSmp c(*this);
  const QString prefixo = QStringLiteral("InsereSMP");
  // Shows and logs the same text, together with the request held in mmRequest. The lambda captures
  // by reference, which is fine because it is called only inside this handler.
  auto falha = [&](const QString& mensagem) {
    const QString texto = QStringLiteral("Erro: ") + mensagem;
    exibirLog(texto, clRed);
    c.Log(prefixo, texto, mmRequest->Lines()->Text(), 500);
  };
  try {
    exibirLog(QStringLiteral("Enviando Romaneio:") + Num(vSequencialRomaneio), clBlack);
    // Read inside the try, unlike in the other two handlers, so a token text that is no integer is
    // reported through falha.
    token = c.Token();
    const smp::TObjeto pedido = smp::Criar("SMPModeloIntegracao");
    AbreDoRomaneio(*Q_RomaneioApisul);
    auto campo = [](const TQuery& q, const char* nome) { return q.FieldByName(QString::fromLatin1(nome)); };
    // Date and time come from two columns and are joined with a T into one text: a departure hour
    // of 14:30 gives an ending of T14:30:00. In these format strings nn stands for the minutes,
    // since mm is the month.
    const QString inicio = FormatDateTime(QStringLiteral("yyyy-mm-dd"), campo(*Q_RomaneioApisul, "DATA_SAIDA")->AsDateTime()) +
                           QStringLiteral("T") +
                           FormatDateTime(QStringLiteral("hh:nn:ss"), campo(*Q_RomaneioApisul, "HORARIO_SAIDA")->AsDateTime());
    net::soap::DataHora d;
    // A text that cannot be read raises, so no request leaves with a made-up departure. As an
    // example of the conversion below, on a workstation three hours behind UTC a departure at
    // 14:30 is sent as 17:30 UTC.
    if (!net::soap::LerDataHora(inicio.toStdString(), d))
      throw EConvertError(QStringLiteral("'%1' não é uma data e hora válida").arg(inicio));
    // The departure is the workstation's wall time: the service reads the instant in UTC.
    pedido->SetDataHora("DataInicioViagem", HoraUtc(InstanteLocal(d.utc)));
    // The query object is kept from click to click. It is closed before the new value is bound so
    // that Open runs the SQL again instead of keeping the previous load's row.
    Q_TipoOPeracaoApisul->Close();
    Q_TipoOPeracaoApisul->ParamByName(QStringLiteral("ID_TIPO_OPERACAO_TRANSP"))
        .SetAsFloat(campo(*Q_RomaneioApisul, "ID_TIPO_OPERACAO_TRANSP")->AsFloat());
    Q_TipoOPeracaoApisul->Open();
    pedido->SetInteiro("IdTipoOperacao", campo(*Q_TipoOPeracaoApisul, "CODIGO_INTEGRACAO_APISULLOG")->AsInteger());
    pedido->SetTexto("CNPJEmbarcador", campo(*Q_Parametros, "CNPJ_EMBARCADOR_APISULLOG")->AsString());
    const QString transportadora = campo(*Q_RomaneioApisul, "TRANSPORTADORA_CNPJ")->AsString();
    pedido->SetTexto("CNPJTransportadora", transportadora);
    pedido->SetTexto("Observacao", campo(*Q_RomaneioApisul, "OBSERVACOES")->AsString());

    // The three queries are opened before their lists are built, so an error in one of them ends
    // the attempt before the service is called.
    AbreDoRomaneio(*Q_VeiculoApisul);
    AbreDoRomaneio(*Q_MotoristaApisul);
    AbreDoRomaneio(*Q_LocalEntregaApisul);
    smp::TLista veiculos;
    for (Q_VeiculoApisul->First(); !Q_VeiculoApisul->Eof(); Q_VeiculoApisul->Next()) {
      const TQuery& q = *Q_VeiculoApisul;
      auto v = smp::Criar("VeiculoModeloIntegracao");
      // The query marks each plate's role in TIPO. A truck with one trailer gives two rows,
      // classified 1 and 2; a second trailer adds another 2.
      const bool cavalo = campo(q, "TIPO")->AsString() == QLatin1String("PLACA_VEICULO");
      v->SetTexto("EmitenteCNPJ", campo(q, "TRANSPORTADORA_CNPJ")->AsString());
      v->SetInteiro("IdTipoClassificacao", cavalo ? 1 : 2);
      v->SetTexto("TipoVeiculo", campo(q, "TIPOFROTA")->AsString());
      v->SetInteiro("IdPerfil", 1);
      v->SetInteiro("IdTipoFaturamento", 2);
      v->SetTexto("Placa", campo(q, "PLACA")->AsString());
      v->SetLogico("Autonomo", true);
      // The query joins the equipment of the truck to each plate row, so the tracker columns
      // repeat on the trailers' rows too. Without this test the trailers would be sent with the
      // truck's tracker.
      if (cavalo) {
        auto r = smp::Criar("RastreadorModeloIntegracao");
        r->SetInteiro("IdFabricante", campo(q, "ID_FABRICANTE")->AsInteger());
        r->SetTexto("EmitenteCNPJ", campo(q, "TRANSPORTADORA_CNPJ")->AsString());
        r->SetTexto("Numero", campo(q, "RASTREADOR")->AsString());
        r->SetInteiro("IdTipoComunicacao", campo(q, "ID_TIPO_COMUNICACAO")->AsInteger());
        smp::TLista rastreadores;
        // The lists own their objects, so each one is moved in, and the variable must not be used
        // afterwards.
        rastreadores.push_back(std::move(r));
        v->SetLista("Rastreadores", std::move(rastreadores));
      }
      veiculos.push_back(std::move(v));
    }
    // With no rows the field is left unset instead of being filled with an empty list. Drivers and
    // route points follow the same rule.
    if (!veiculos.empty()) pedido->SetLista("Veiculos", std::move(veiculos));
    smp::TLista motoristas;
    for (Q_MotoristaApisul->First(); !Q_MotoristaApisul->Eof(); Q_MotoristaApisul->Next()) {
      const TQuery& q = *Q_MotoristaApisul;
      auto m = smp::Criar("MotoristaModeloIntegracao");
      m->SetTexto("Nome", campo(q, "MOTORISTA_NOME")->AsString());
      m->SetInteiro("IdTipoMotorista", 1);
      m->SetTexto("NumeroDocumento", campo(q, "CPF_CNPJ_MOTO")->AsString());
      // The column is called TIPOMOTORISTA but feeds the document type: 2 for an entity of type
      // 'J', 1 otherwise. The driver type above is fixed and does not come from the query.
      m->SetInteiro("IdTipoDocumento", campo(q, "TIPOMOTORISTA")->AsInteger());
      motoristas.push_back(std::move(m));
    }
    if (!motoristas.empty()) pedido->SetLista("Motoristas", std::move(motoristas));
    smp::TLista pontos;
    for (Q_LocalEntregaApisul->First(); !Q_LocalEntregaApisul->Eof(); Q_LocalEntregaApisul->Next()) {
      const TQuery& q = *Q_LocalEntregaApisul;
      auto p = smp::Criar("SMPPontoModeloIntegracao");
      const QString nome = campo(q, "NOME_FANTASIA")->AsString();
      p->SetTexto("Identificador", campo(q, "CODIGO_CLIENTE")->AsString() + QStringLiteral(" - ") + nome);
      p->SetTexto("Apelido", nome);
      p->SetTexto("Endereco", campo(q, "ENDERECO")->AsString() + QStringLiteral(",") + campo(q, "NUMERO")->AsString());
      p->SetTexto("Cidade", campo(q, "MUNICIPIO")->AsString());
      p->SetTexto("Estado", campo(q, "ESTADO")->AsString());
      p->SetTexto("Pais", QStringLiteral("BR"));
      p->SetTexto("CEP", campo(q, "CEP")->AsString());
      p->SetInteiro("TempoPermanencia", 1);
      // The role follows from the position alone: the first row becomes the origin and the rest
      // become deliveries. With the company and three customers the types are 1, 2, 2, 2. The
      // query's order is therefore part of the request's meaning, and changing its ORDER BY would
      // change the origin.
      const bool origem = pontos.empty();
      p->SetInteiro("IdTipoPontoSMP", origem ? 1 : 2);
      // The company's row has a null value and nothing to deliver, so the origin goes without a
      // cargo list.
      if (!origem) {
        auto carga = smp::Criar("SMPPontoCargaModeloIntegracao");
        carga->SetTexto("Projeto", campo(q, "PROJETO")->AsString());
        carga->SetTexto("TipoCarga", campo(q, "TIPO_CARGA")->AsString());
        // The value is the sum of the outgoing invoices of the orders grouped into this point:
        // invoices of 100.50 and 200 give 300.50, and orders without an invoice give 0. It is
        // passed on as decimal text, not as a floating-point number.
        carga->SetDecimalTexto("ValorCarga", monitoramento::Decimal(campo(q, "VALOR")->AsString()));
        smp::TLista cargas;
        cargas.push_back(std::move(carga));
        p->SetLista("Cargas", std::move(cargas));
      }
      pontos.push_back(std::move(p));
    }
    if (!pontos.empty()) pedido->SetLista("Pontos", std::move(pontos));

    // Declared outside the inner try because the result is judged after it.
    smp::TObjeto resposta;
    try {
      // The certificate file and the limits have to be set before the call, since the service
      // object works through this HTTPRIO. The same limit, in milliseconds, applies to connecting
      // and to the request.
      HTTPRIO.Http().setCaFile(integracoes::CaIntegracoes().toStdString());
      HTTPRIO.Http().setConnectTimeout(std::chrono::milliseconds(vTempoLimite));
      HTTPRIO.Http().setTimeout(std::chrono::milliseconds(vTempoLimite));
      const auto servico = smp::GetISMP({}, &HTTPRIO);
      // The request is only lent to the call: pedido keeps the ownership and the tree lives until
      // the handler's try block ends.
      resposta = servico->InsereSMP(token, pedido.get());
    } catch (const EAbort&) {
      throw;
    } catch (const std::exception& e) {
      falha(MensagemDe(e));
      Abort();
    }
    // A missing answer is treated like a refusal, so the flag is read only when there is an
    // object.
    if (resposta && resposta->Logico("TransacaoOk")) {
      const QString numero = QString::number(resposta->Inteiro("NumeroSMP"));
      const QString ano = QString::number(resposta->Inteiro("AnoSMP"));
      // A reference to the answer's own list. It stays usable below because resposta lives until
      // the end of the block.
      const auto& sucesso = Mensagens(resposta.get(), "MensagensSucesso");
      // The transaction flag alone does not count as a registration. The reference is stored only
      // if the answer also brings at least one success message.
      if (!sucesso.empty()) {
        for (const auto& m : sucesso)
          if (m) exibirLog(QStringLiteral("Código: ") + CodigoSmp(*m) + QStringLiteral(" - ") + m->Texto("Mensagem"), clGreen);
        // Number and year are stored as one text, for instance 4711/25 for number 4711 and year
        // 25, in the same statement as the load's new state.
        AtualizaRomaneio(vSequencialRomaneio, 7, numero + QStringLiteral("/") + ano);
        // The manager reports the load as done.
        vViagemFaturada = true;
      }
      // Warnings are shown with or without a confirmation, and they do not influence which log
      // status follows.
      for (const auto& m : Mensagens(resposta.get(), "MensagensAviso"))
        if (m) exibirLog(QStringLiteral("Código: ") + CodigoSmp(*m) + QStringLiteral(" - ") + m->Texto("Mensagem"), clBlue);
      if (sucesso.empty()) {
        // Without a confirmation the service kept nothing the load could refer to.
        exibirLog(QStringLiteral("SMP não registrado: o serviço não confirmou a inclusão."), clRed);
        // The 400 and the 200 below are chosen here to tell the two outcomes apart in the log;
        // they are not the HTTP status of the answer.
        c.Log(prefixo, c.Memo(), mmRequest->Lines()->Text(), 400);
      } else {
        exibirLog(QStringLiteral("SMP Inserido"), clGreen);
        c.Log(prefixo, c.Memo(), mmRequest->Lines()->Text(), 200);
      }
    } else {
      // Covers both a refusal and a missing answer. The load's row and vViagemFaturada stay
      // untouched, so the load can be sent again.
      c.Erros(resposta.get());
      c.Log(prefixo, c.Memo(), mmRequest->Lines()->Text(), 400);
    }
  } catch (const std::exception& e) {
    falha(MensagemDe(e));
  }
}

// Cancels by the number and year stored for the load, and clears the load's reference only once
// the service confirms. A load without an SMP ends early without calling the service.
void TF_IntegracaoMonitoramentoViagens::btnApisulCancelaClick(TObject*) {
  ContextoSmp c(*this);
  token = c.Token();
  AbreDoRomaneio(*Q_ValidaStatusRomaneio);
  // The pointer belongs to the query's current row, so Q_ValidaStatusRomaneio must not be closed
  // or reopened before the number has been copied into the request.
  const TField* numero = Q_ValidaStatusRomaneio->FieldByName(QStringLiteral("NUMEROSMP"));
  if (numero->IsNull()) {
    exibirLog(QStringLiteral("Romaneio não possui SMP, necessita ser enviado"), clBlue);
    return;
  }
  exibirLog(QStringLiteral("Cancelando Romaneio:") + Num(vSequencialRomaneio), clBlack);
  const smp::TObjeto pedido = smp::Criar("CancelaSMPModeloIntegracao");
  pedido->SetInteiro("NumeroSMP", numero->AsInteger());
  pedido->SetInteiro("AnoSMP", Q_ValidaStatusRomaneio->FieldByName(QStringLiteral("ANOSMP"))->AsInteger());
  const QString prefixo = QStringLiteral("CancelamentoSMP");
  smp::TObjeto resposta;
  try {
    resposta = smp::GetISMP()->CancelaSMP(token, pedido.get());
  } catch (const std::exception& e) {
    const QString texto = QStringLiteral("Erro: ") + MensagemDe(e);
    exibirLog(texto, clRed);
    c.Log(prefixo, texto, {}, 400);
    // Abort raises, so the code below never runs after a failed call. The message has already been
    // shown and logged at this point.
    Abort();
  }
  const bool ok = resposta && resposta->Logico("TransacaoOk");
  // Two flags are needed: the transaction has to be accepted and the SMP reported as cancelled.
  // Clearing the reference on the first alone could detach the load from an SMP that still exists.
  if (ok && resposta->Logico("SMPCancelada")) {
    // State 0 with an empty reference stores NULL, the same reset the search uses for a reusable
    // SMP.
    AtualizaRomaneio(vSequencialRomaneio, 0, {});
    c.Log(prefixo, c.Memo(), {}, 200);
    exibirLog(QString::fromUtf8("Cancelamento SMP Concluído"), clGreen);
  } else if (!ok) {
    c.Erros(resposta.get());
    c.Log(prefixo, c.Memo(), {}, 400);
  }
}

// Asks the service for the SMP's status and, for the statuses accepted by Reutilizavel, releases
// the load. It is thus not a pure query: a click can change the load's row.
void TF_IntegracaoMonitoramentoViagens::btnApisulBuscaClick(TObject*) {
  ContextoSmp c(*this);
  AbreDoRomaneio(*Q_ValidaStatusRomaneio);
  const TField* numero = Q_ValidaStatusRomaneio->FieldByName(QStringLiteral("NUMEROSMP"));
  if (numero->IsNull()) {
    exibirLog(QStringLiteral("Romaneio não possui SMP, necessita ser enviado"), clBlue);
    return;
  }
  exibirLog(QStringLiteral("Iniciando Busca Romaneio:") + Num(vSequencialRomaneio), clBlack);
  // Read after the test for an SMP, so a load that has none gets its message whatever the token
  // holds.
  token = c.Token();
  const smp::TObjeto pedido = smp::Criar("BuscaSMPModeloIntegracao");
  pedido->SetInteiro("NumeroSMP", numero->AsInteger());
  pedido->SetInteiro("AnoSMP", Q_ValidaStatusRomaneio->FieldByName(QStringLiteral("ANOSMP"))->AsInteger());
  const QString prefixo = QStringLiteral("BuscaSMP");
  smp::TObjeto resposta;
  try {
    resposta = smp::GetISMP()->BuscaSMP(token, pedido.get());
  } catch (const std::exception& e) {
    const QString texto = QStringLiteral("Erro: ") + MensagemDe(e);
    exibirLog(texto, clRed);
    c.Log(prefixo, texto, {}, 500);
    Abort();
  }
  if (resposta && resposta->Logico("TransacaoOk")) {
    // The pointer is into the answer and must not outlive resposta. It may be null, in which case
    // the status is empty, Reutilizavel says no and the load keeps its reference.
    const TRemotable* registro = resposta->Objeto("SMP");
    const QString status = registro ? registro->Texto("Status") : QString();
    exibirLog(status, clGreen);
    if (Reutilizavel(status)) {
      exibirLog(QString::fromUtf8("Executando update para reutilização do SMP"), clBlue);
      // Clears the SMP's reference and sets the state back to 0, so the load no longer points to
      // an SMP that was cancelled or turned down.
      AtualizaRomaneio(vSequencialRomaneio, 0, {});
      exibirLog(QString::fromUtf8("Update concluído"), clGreen);
    }
    c.Log(prefixo, c.Memo(), {}, 200);
  } else {
    c.Erros(resposta.get());
    c.Log(prefixo, c.Memo(), {}, 400);
  }
}
