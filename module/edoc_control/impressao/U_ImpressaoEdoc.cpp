// What both managers' printing shares: the server's print and PDF paths, printing with or
// without the preview, the stored layouts, the logo, the pallet voucher and the NF-e
// conference reports.
#include "module/edoc_control/impressao/U_ImpressaoEdoc.h"

#include <QDateTime>
#include <QFile>

#include <algorithm>
#include <memory>

#include "module/edoc_control/impressao/U_eDocComprovanteEntrega.h"
#include "module/framework/U_Preview.h"
#include "platform/data/DBTables.h"
#include "platform/report/DataSetRowSource.h"
#include "platform/report/Layout.h"
#include "platform/report/LayoutJson.h"
#include "platform/report/Render.h"
#include "platform/report/Report.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Forms.h"

namespace edocimp {

namespace {
// The paths below all start here and hold no server name: what is returned is path and query only.
const QString kPrefixo = QStringLiteral("/ManagerAPIWeb/");
}

// Kinds other than "cte" become the path segment itself: "nfe", key K and printer P give
// /ManagerAPIWeb/nfe/imprime?ChaveNota=K&Impressora=P and the fixed ending for one copy. The test
// is case-sensitive, so the CT-e kind must come in lower case.
QString CaminhoImpressao(const QString& tipo, const QString& chave, const QString& impressora) {
  // The CT-e always prints on the server's default printer.
  if (tipo == QLatin1String("cte"))
    return kPrefixo + QStringLiteral("cte/imprime?ChaveNota=") + chave +
           QStringLiteral("&Url=2&Impressora=&ModoImpressao=impressora&quantidade=1");
  return kPrefixo + tipo + QStringLiteral("/imprime?ChaveNota=") + chave + QStringLiteral("&Impressora=") + impressora +
         QStringLiteral("&ModoImpressao=Impressora&quantidade=1&Url=0");
}

// An NFS-e is asked for by city, RPS number and series besides the key, so it has its own path;
// the ending is the same as the general one above.
QString CaminhoImpressaoNFSe(const QString& cidade, const QString& numero, const QString& serie, const QString& chave,
                             const QString& impressora) {
  return kPrefixo + QStringLiteral("nfse/imprime?NomeCidade=") + cidade + QStringLiteral("&NumRPS=") + numero +
         QStringLiteral("&SerieRPS=") + serie + QStringLiteral("&ChaveNota=") + chave + QStringLiteral("&Impressora=") +
         impressora + QStringLiteral("&ModoImpressao=Impressora&quantidade=1&Url=0");
}

// Asks for the PDF where CaminhoImpressao asks for a print: url is 1 and no printer is named. The
// NF-e path also says ModoImpressao=PDF; the other kinds go without it.
QString CaminhoPdf(const QString& tipo, const QString& chave) {
  if (tipo == QLatin1String("nfe"))
    return kPrefixo + QStringLiteral("nfe/imprime?ChaveNota=") + chave + QStringLiteral("&url=1&ModoImpressao=PDF");
  return kPrefixo + tipo + QStringLiteral("/imprime?ChaveNota=") + chave + QStringLiteral("&url=1");
}

QString CaminhoPdfNFSe(const QString& cidade, const QString& numero, const QString& serie, const QString& chave) {
  return kPrefixo + QStringLiteral("nfse/imprime?NomeCidade=") + cidade + QStringLiteral("&NumRPS=") + numero +
         QStringLiteral("&SerieRPS=") + serie + QStringLiteral("&ChaveNota=") + chave + QStringLiteral("&url=1");
}

// The stamp goes down to the second, in 24 hours: prefix "X" at 14:05:09 gives a name that ends in
// 140509.pdf. Two calls with one prefix in the same second give the same name.
QString NomeArquivoJuncao(const QString& prefixo) {
  return prefixo + QDateTime::currentDateTime().toString(QStringLiteral("ddMMyyyyhhmmss")) + QStringLiteral(".pdf");
}

// outras is searched as plain text, so it can list further situations in a row: with "CD", "C" is
// printable and "R" is not. An emission form other than 1 makes any situation printable, even an
// empty one.
bool Imprimivel(const QString& situacao, int formaEmissao, const QString& outras) {
  // The isEmpty test is needed because every string contains the empty one; without it a document
  // with no situation would pass.
  return situacao == QLatin1String("A") || (!situacao.isEmpty() && outras.contains(situacao)) || formaEmissao != 1;
}

// Produces the pages and sends them straight to the printer. A failed print becomes an Exception
// with the printing layer's own text, so a normal return means that PrintDocument reported
// success.
void ImprimirSemDialogo(TppReport& relatorio, const QString& impressora) {
  relatorio.DeviceType = QStringLiteral("Printer");
  relatorio.ShowPrintDialog = false;
  QString erro;
  if (!rpt::PrintDocument(relatorio.Produce(), impressora, 1, &erro))
    throw Exception(QStringLiteral("Não foi possível imprimir: ") + erro);
}

// Layouts are read from the resources built into the program: "ValePallet" means
// :/layouts/ValePallet.json. The layout goes into the report's design, so row sources and print
// hooks are attached after this call.
void CarregarLayout(TppReport& relatorio, const QString& nome) {
  QFile f(QStringLiteral(":/layouts/") + nome + QStringLiteral(".json"));
  if (!f.open(QIODevice::ReadOnly)) throw Exception(QStringLiteral("Layout de relatório não encontrado: ") + nome);
  rpt::LoadLayout(relatorio.Design(), f.readAll());
}

// DeviceType is set on both paths, so one report object can be previewed and then printed, or the
// other way round. The preview window object lives only for this call.
void ImprimirOuVisualizar(TForm* dono, TppReport& relatorio, bool visualizar) {
  if (!visualizar) {
    ImprimirSemDialogo(relatorio);
    return;
  }
  relatorio.DeviceType = QStringLiteral("Screen");
  TF_Preview preview(dono);
  preview.Execute(relatorio);
}

// The caller owns the query returned. It is tied to the Data_Base connection by name and not yet
// opened, so that parameters can be set first.
TQuery* NovaConsulta(const QString& sql) {
  auto* q = new TQuery;
  q->SetDatabaseName(QStringLiteral("Data_Base"));
  q->SQL().SetText(sql);
  return q;
}

}  // namespace edocimp

namespace {

// The NF-e of key 5 as the conference report prints them: the DANFE's header from the
// invoice, its parties and carrier (the recipient's document and state as the NF-e will carry
// them, from its entity; the invoice's own copies only without one), the totals converted from the view's decimal-point texts,
// ICMS and ICMS-ST less their FCP parts.
const QString kDanfeConferencia = QStringLiteral(
    "SELECT V.ID_NOTA, V.CNPJ_EMIT, N.ID_NOTA_FISCAL, N.NUMERO_DOCUMENTO, N.SERIE, N.CHAVE_ACESSO, N.DATA_EMISSAO,\n"
    "       TO_CHAR(N.DATA_EMISSAO, 'DD/MM/YYYY') DATA_EMISSAO_TEXTO,\n"
    "       TO_CHAR(N.DATA_SAIDA_ENTRADA, 'DD/MM/YYYY') DATA_SAIDA_TEXTO,\n"
    "       N.NATUREZA_OPERACAO, DECODE(N.TIPO_DOCUMENTO, 0, '0 - ENTRADA', '1 - SAÍDA') TIPO_OPERACAO,\n"
    "       DECODE(N.FORMA_PAGAMENTO, 0, 'PAGAMENTO A VISTA', 1, 'PAGAMENTO A PRAZO', 2, 'OUTROS') PAGAMENTO,\n"
    "       N.SITUACAO, SUBSTR(TAVRO_NFE.DESCRICAO_SITUACAO(N.SITUACAO), 1, 100) SITUACAO_NOTA,\n"
    "       E.RAZAO_SOCIAL NOME_EMITENTE, E.ENDERECO || DECODE(E.NUMERO, NULL, NULL, ', ' || E.NUMERO) ENDERECO_EMITENTE,\n"
    "       E.BAIRRO || ' - ' || CE.DESCRICAO || ' - ' || E.UF || DECODE(E.CEP, NULL, NULL, ' - CEP ' || E.CEP) CIDADE_EMITENTE,\n"
    "       E.TELEFONE FONE_EMITENTE, E.INSCRICAO_ESTADUAL IE_EMITENTE,\n"
    "       N.NOME_DEST,\n"
    "       CASE WHEN D.ID_ENTIDADE IS NULL THEN N.CNPJ_CPF_DEST WHEN D.UF = 'EX' THEN NULL ELSE D.CPF_CNPJ END CNPJ_CPF_DEST,\n"
    "       CASE WHEN D.ID_ENTIDADE IS NULL THEN (SELECT S.UF FROM TAVRO_MAT.ESTADO S WHERE S.CODIGO_ORGAO_SEFAZ = N.UF)\n"
    "            ELSE D.UF END UF,\n"
    "       D.ENDERECO || DECODE(D.NUMERO, NULL, NULL, ', ' || D.NUMERO) ENDERECO_DEST,\n"
    "       D.BAIRRO BAIRRO_DEST, D.CEP CEP_DEST, CD.DESCRICAO CIDADE_DEST, D.TELEFONE FONE_DEST,\n"
    "       D.INSCRICAO_ESTADUAL IE_DEST,\n"
    "       TO_NUMBER(REPLACE(V.VBC, '.', ',')) BASE_ICMS,\n"
    "       TO_NUMBER(REPLACE(V.VICMS, '.', ',')) - TO_NUMBER(REPLACE(V.VFCP, '.', ',')) VALOR_ICMS,\n"
    "       TO_NUMBER(REPLACE(V.VBCST, '.', ',')) BASE_ICMS_ST,\n"
    "       TO_NUMBER(REPLACE(V.VST, '.', ',')) - TO_NUMBER(REPLACE(V.VFCPST, '.', ',')) VALOR_ICMS_ST,\n"
    "       TO_NUMBER(REPLACE(V.VPROD, '.', ',')) VALOR_PRODUTOS, TO_NUMBER(REPLACE(V.VFRETE, '.', ',')) VALOR_FRETE,\n"
    "       TO_NUMBER(REPLACE(V.VSEG, '.', ',')) VALOR_SEGURO, TO_NUMBER(REPLACE(V.VDESC, '.', ',')) VALOR_DESCONTO,\n"
    "       TO_NUMBER(REPLACE(V.VOUTRO, '.', ',')) VALOR_OUTROS, TO_NUMBER(REPLACE(V.VIPI, '.', ',')) VALOR_IPI,\n"
    "       TO_NUMBER(REPLACE(V.VNF, '.', ',')) VALOR_TOTAL,\n"
    "       DECODE(N.MODALIDADE_FRETE, 0, '0-Emitente', 1, '1-Dest/Rem', 2, '2-Terceiros', 9, '9-Sem Frete') MODALIDADE_FRETE,\n"
    "       TE.NOME NOME_TRANSPORTADORA, TE.CPF_CNPJ CNPJ_TRANSPORTADORA, TE.ENDERECO ENDERECO_TRANSPORTADORA,\n"
    "       CT.DESCRICAO CIDADE_TRANSPORTADORA, TE.UF UF_TRANSPORTADORA, TE.INSCRICAO_ESTADUAL IE_TRANSPORTADORA,\n"
    "       N.PLACA_VEICULO, N.UF_PLACA, N.QUANTIDADE_VOLUMES, N.ESPECIE_VOLUMES, N.MARCA_VOLUMES, N.PESO_LIQUIDO,\n"
    "       N.PESO_BRUTO, N.INFORMACOES_COMPLEMENTARES, N.INFORMACOES_FISCO\n"
    "  FROM TAVRO_NFE.VW_NFE2 V, TAVRO_NFE.NOTA_FISCAL N, TAVRO_FIS.EMPRESA E, TAVRO_FIN.CIDADE CE,\n"
    "       TAVRO_VEN.ENTIDADE D, TAVRO_FIN.CIDADE CD, TAVRO_VEN.TRANSPORTADORA T, TAVRO_VEN.ENTIDADE TE,\n"
    "       TAVRO_FIN.CIDADE CT\n"
    " WHERE V.ID_NOTA IN (SELECT C.NUMERO FROM TAVRO.CLAUSULA_IN C WHERE C.CHAVE = 5)\n"
    "   AND N.ID_NOTA_FISCAL = V.ID_NOTA\n"
    "   AND E.CODIGO_EMPRESA (+) = N.CODIGO_EMPRESA\n"
    "   AND CE.ID_CIDADE (+) = E.ID_CIDADE\n"
    "   AND D.ID_ENTIDADE (+) = N.ID_ENTIDADE_DEST\n"
    "   AND CD.ID_CIDADE (+) = D.ID_CIDADE\n"
    "   AND T.SEQUENCIAL_TRANSPORTADORA (+) = N.SEQUENCIAL_TRANSPORTADORA\n"
    "   AND TE.ID_ENTIDADE (+) = T.ID_ENTIDADE\n"
    "   AND CT.ID_CIDADE (+) = TE.ID_CIDADE\n"
    " ORDER BY N.NUMERO_DOCUMENTO, N.ID_NOTA_FISCAL");

// The items of one NF-e: a returned item of kind "V" carries no quantity; the quantity shows
// the company's decimal places (4 when not set).
const QString kDanfeConferenciaItem = QStringLiteral(
    "SELECT I.NUMERO_ITEM, I.CODIGO_PRODUTO, I.DESCRICAO, I.NCM, I.CFOP, NVL(I.UNIDADE_COMERCIAL, I.UNIDADE_MEDIDA) UNIDADE_MEDIDA,\n"
    "       DECODE(I.TIPO_DEVOLUCAO, 'V', 0, NVL(I.QUANTIDADE_COMERCIAL, I.QUANTIDADE)) QUANTIDADE_COMERCIAL,\n"
    "       NVL(I.VALOR_UNITARIO_COMERCIAL, I.VALOR_UNITARIO) VALOR_UNITARIO_COMERCIAL, I.VALOR_TOTAL,\n"
    "       NVL((SELECT PV.CASA_DECIMAL_QUANTIDADE_NFE FROM TAVRO_VEN.PARAMETROS PV, TAVRO_NFE.NOTA_FISCAL N\n"
    "             WHERE N.ID_NOTA_FISCAL = I.ID_NOTA_FISCAL AND PV.CODIGO_EMPRESA = N.CODIGO_EMPRESA), 4)\n"
    "         CASA_DECIMAL_QUANTIDADE_NFE\n"
    "  FROM TAVRO_NFE.VW_ITEM_NFE2 I\n"
    " WHERE I.ID_NOTA_FISCAL = :ID_NOTA\n"
    " ORDER BY I.NUMERO_ITEM, I.ID_ITEM_NOTA");

// The NF-e's duplicates above 0, their value and due date converted from the view's texts
// (decimal point, "YYYY-MM-DD") under the session's own separators.
const QString kDanfeConferenciaFatura = QStringLiteral(
    "SELECT F.NDUP, TO_DATE(F.DVENC, 'YYYY-MM-DD') DATA_VENCIMENTO, TO_NUMBER(REPLACE(F.VDUP, '.', ',')) VDUP\n"
    "  FROM TAVRO_NFE.VW_FATURA2 F\n"
    " WHERE F.ID_NOTA_FISCAL = :ID_NOTA\n"
    "   AND TO_NUMBER(REPLACE(F.VDUP, '.', ',')) > 0\n"
    " ORDER BY F.DVENC, F.NDUP");

// The pallet voucher of an NF-e not cancelled, one row per copy.
const QString kValePallet = QStringLiteral(
    "SELECT V.VIA, V.ORDEM, C.CGC CNPJ_CLIENTE, C.RAZAO_SOCIAL RAZAO_SOCIAL_CLIENTE,\n"
    "       CC.DESCRICAO || ' - ' || CC.UF CIDADE_CLIENTE, EN.TELEFONE FONE_CLIENTE, N.SEQUENCIAL_ROMANEIO,\n"
    "       '123' CODBARRA, E.CODIGO_EMPRESA || ' - ' || E.RAZAO_SOCIAL RAZAO_SOCIAL_EMPRESA,\n"
    "       CE.DESCRICAO || ' - ' || CE.UF CIDADE_EMPRESA, T.RAZAO_SOCIAL RAZAO_SOCIAL_TRANSPORTADORA,\n"
    "       TO_CHAR(P.DATA_EMBARQUE, 'dd/mm/yyyy') DATA_EMBARQUE, N.NUMERO_DOCUMENTO, CP.QUANTIDADE_PALLET, USER USUARIO,\n"
    "       'Declaro que recebi do fornecedor ' ||\n"
    "       DECODE(INSTR(E.RAZAO_SOCIAL, ' '), 0, NULL, SUBSTR(E.RAZAO_SOCIAL, 1, INSTR(E.RAZAO_SOCIAL, ' '))) ||\n"
    "       ' a quantidade de paletes aqui informada e que me comprometo a devolvê-los mediante a apresentação deste "
    "Vale Pelete assinado e carimbado por nós.** E que somente assinarei este documento no caso de receber e ficar em "
    "posse dos paletes aqui descarregados na data da descarga. Caso tenhamos Vale Palete próprio, este não perde a "
    "validade desde que assinado e carimbado por nós.' TEXTO_CLIENTE,\n"
    "       'É dever do transportador entregar este VALE PELETE devidamente assinado e carimbado pelo responsável do "
    "Recebimento do Cliente ficando este ciente que, caso os mesmo não devolva, devolva faltando assinatura, carimbo do "
    "cliente ou o vale próprio do cliente anexado a este, que a quantidade de paletes descritas aqui será cobrada a "
    "indenização no valor de Paletes Novos. O prazo máximo para Devolução do VALE PALETE é de 35 dias após o embarque.' "
    "TEXTO_FORNECEDOR\n"
    "  FROM TAVRO_NFE.NOTA_FISCAL N, TAVRO_MAT.NOTA_SAIDA NS, TAVRO_VEN.PEDIDO P, TAVRO_VEN.CONTROLE_PALLET CP,\n"
    "       TAVRO_FIN.CLIENTE C, TAVRO_FIN.CIDADE CC, TAVRO_VEN.ENTIDADE EN, TAVRO_FIS.EMPRESA E, TAVRO_FIN.CIDADE CE,\n"
    "       TAVRO_VEN.ROMANEIO R, TAVRO_VEN.TRANSPORTADORA T,\n"
    "       (SELECT '1º Via: Cliente' VIA, 1 ORDEM FROM DUAL UNION ALL SELECT '2º Via: Cliente', 2 FROM DUAL\n"
    "        UNION ALL SELECT '1º Via: Transportadora', 3 FROM DUAL UNION ALL SELECT '2º Via: Transportadora', 4 FROM DUAL) V\n"
    " WHERE N.ID_NOTA_FISCAL = :P_ID_NOTA_FISCAL\n"
    "   AND NS.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL\n"
    "   AND NVL(NS.SITUACAO, ' ') <> 'C'\n"
    "   AND N.CODIGO_EMPRESA IN (SELECT EP.CODIGO_EMPRESA FROM TAVRO.EMPRESAS_PERMITIDAS EP)\n"
    "   AND P.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO\n"
    "   AND CP.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO\n"
    "   AND C.CODIGO_CLIENTE (+) = NS.CODIGO_CLIENTE\n"
    "   AND CC.ID_CIDADE (+) = C.ID_CIDADE\n"
    "   AND EN.ID_ENTIDADE (+) = C.ID_ENTIDADE\n"
    "   AND E.CODIGO_EMPRESA (+) = N.CODIGO_EMPRESA\n"
    "   AND CE.ID_CIDADE (+) = E.ID_CIDADE\n"
    "   AND R.SEQUENCIAL_ROMANEIO (+) = N.SEQUENCIAL_ROMANEIO\n"
    "   AND T.SEQUENCIAL_TRANSPORTADORA (+) = R.SEQUENCIAL_TRANSPORTADORA\n"
    " ORDER BY N.NUMERO_DOCUMENTO, V.ORDEM");

}  // namespace

namespace edocimp {

// Finds the logo element by its layout name and loads it through the overload for one element. It
// returns false, and loads nothing, when the element is absent, disabled or has a tag other than
// 0, so a caller can count the logos really handed on.
bool CarregarLogotipo(rpt::Report& r, const char* nome) {
  rpt::Element* logo = r.FindElement(QString::fromLatin1(nome));
  if (!logo || !logo->enabled || logo->tag != 0) return false;
  CarregarLogotipo(logo);
  return true;
}

// The row source is built over the voucher query and does not own it, so the query must outlive
// it.
struct ValePallet::Fonte {
  explicit Fonte(TQuery& q) : vales(q) {}
  rpt::DataSetRowSource vales;
};

// fonte_ is made from *Q_ValePallet, so the query has to be declared before it in the class:
// members are initialised in the order of declaration, not that of this list.
ValePallet::ValePallet()
    : Q_ValePallet(NovaConsulta(kValePallet)), relatorio(std::make_unique<TppReport>()),
      fonte_(std::make_unique<Fonte>(*Q_ValePallet)) {
  CarregarLayout(*relatorio, QStringLiteral("ValePallet"));
  // The name of the main source comes from the layout, so the layout has to be loaded before the
  // rows are bound to it.
  relatorio->Design().SetSource(relatorio->Design().source, &fonte_->vales);
  relatorio->Design().beforePrint = [this](rpt::Report& r) {
    if (CarregarLogotipo(r, "ppImage9")) ++logosCarregados;
  };
}

// Written here, below the definition of Fonte, because deleting through fonte_ needs the complete
// type.
ValePallet::~ValePallet() = default;

// Each matching pallet record gives four rows, two copies for the customer and two for the
// carrier. False means no row: for example the invoice is cancelled, its company is not among the
// permitted ones, or its order has no pallet record.
bool ValePallet::Abrir(double id_nota_fiscal) {
  // Closed first so that the new id takes effect; an open query would go on holding the rows of
  // the previous invoice.
  Q_ValePallet->Close();
  Q_ValePallet->ParamByName(QStringLiteral("P_ID_NOTA_FISCAL")).SetAsFloat(id_nota_fiscal);
  Q_ValePallet->Open();
  return !Q_ValePallet->IsEmpty();
}

// An invoice without a voucher returns false before any window opens, which leaves it to the
// caller to tell the user.
bool ValePallet::Visualizar(TComponent* dono, double id_nota_fiscal) {
  if (!Abrir(id_nota_fiscal)) return false;
  relatorio->DeviceType = QStringLiteral("Screen");
  TF_Preview preview(dono);
  preview.Execute(*relatorio);
  return true;
}

}  // namespace edocimp

namespace edocimp {

// One row source for each query, shared by both reports. The constructor fills them by position,
// so the order notas, itens, faturas must stay in step with it.
struct ConferenciaNFe::Fontes {
  rpt::DataSetRowSource notas, itens, faturas;
};

// Sets up two reports over the same three queries and opens none of them. Because the reports
// share the cursors, only one can be produced at a time. Relatorio and RelatorioNFSe refer to what
// the two pointers own, so the pointers must be initialised first. The invoices come from key 5 of
// TAVRO.CLAUSULA_IN, which has to be filled before Q_DanfeConferencia is opened.
ConferenciaNFe::ConferenciaNFe()
    : Q_DanfeConferencia(NovaConsulta(kDanfeConferencia)),
      Q_DanfeConferenciaItem(NovaConsulta(kDanfeConferenciaItem)),
      Q_DanfeConferenciaFatura(NovaConsulta(kDanfeConferenciaFatura)),
      relatorio_(std::make_unique<TppReport>()),
      relatorioNFSe_(std::make_unique<TppReport>()),
      Relatorio(*relatorio_),
      RelatorioNFSe(*relatorioNFSe_),
      fontes_(new Fontes{rpt::DataSetRowSource(*Q_DanfeConferencia), rpt::DataSetRowSource(*Q_DanfeConferenciaItem),
                         rpt::DataSetRowSource(*Q_DanfeConferenciaFatura)}) {
  for (TppReport* r : {&Relatorio, &RelatorioNFSe}) {
    CarregarLayout(*r, r == &Relatorio ? QStringLiteral("Relatorio") : QStringLiteral("RelatorioNFSe"));
    r->Design().SetSource(r->Design().source, &fontes_->notas);
    // Sub-reports are matched by the source name in their layout, in any letter case:
    // Q_DanfeConferenciaFatura gets the duplicates, and any other name gets the items.
    for (int i = 0; i < r->Design().BandCount(); ++i)
      for (const rpt::SubReport& s : r->Design().BandAt(i).SubReports())
        r->Design().SetSource(s.source, s.source.compare(QLatin1String("Q_DanfeConferenciaFatura"), Qt::CaseInsensitive) == 0
                                            ? &fontes_->faturas
                                            : &fontes_->itens);
    // Each invoice's items and duplicates, read again for the invoice the band prints.
    if (rpt::Band* b = r->Design().FindBand(QStringLiteral("ppDetailBand1")))
      b->beforePrint = [this](rpt::Band&, bool&) {
        // Taken from the row the main query stands on, so this holds only while the report walks
        // that query.
        const int id = Q_DanfeConferencia->FieldByName(QStringLiteral("ID_NOTA"))->AsInteger();
        for (TQuery* q : {Q_DanfeConferenciaItem.get(), Q_DanfeConferenciaFatura.get()}) {
          // Closing before the parameter changes makes Open run the query again for this invoice.
          // Each Open also fires the AfterOpen hooks set below, so the formats are renewed with
          // it.
          q->Close();
          q->ParamByName(QStringLiteral("ID_NOTA")).SetAsInteger(id);
          q->Open();
        }
      };
  }
  // Formats are set after each opening, once the fields exist; a column the query lacks is passed
  // over. ICMS arrives already less its FCP part: view texts "120.50" and "20.50" give 100, shown
  // with two decimals.
  Q_DanfeConferencia->AfterOpen = [this](TDataSet*) {
    for (const char* c : {"BASE_ICMS", "VALOR_ICMS", "BASE_ICMS_ST", "VALOR_ICMS_ST", "VALOR_PRODUTOS", "VALOR_FRETE",
                          "VALOR_SEGURO", "VALOR_DESCONTO", "VALOR_OUTROS", "VALOR_IPI", "VALOR_TOTAL"})
      if (TField* f = Q_DanfeConferencia->FindField(QString::fromLatin1(c))) f->SetDisplayFormat(QStringLiteral("#,0.00"));
  };
  Q_DanfeConferenciaItem->AfterOpen = [this](TDataSet*) {
    TField* casas = Q_DanfeConferenciaItem->FindField(QStringLiteral("CASA_DECIMAL_QUANTIDADE_NFE"));
    // The first item's setting serves for all, as the query holds one invoice and so one company.
    // A stored 12 is cut to 10 and a negative one raised to 0; 4 covers a missing column or an
    // invoice without items. 3 gives the format #,0.000 and 0 gives #,0, with no decimal
    // separator.
    const int n = casas && !Q_DanfeConferenciaItem->IsEmpty() ? std::clamp(casas->AsInteger(), 0, 10) : 4;
    if (TField* q = Q_DanfeConferenciaItem->FindField(QStringLiteral("QUANTIDADE_COMERCIAL")))
      q->SetDisplayFormat(n ? QStringLiteral("#,0.") + QString(n, u'0') : QStringLiteral("#,0"));
  };
  Q_DanfeConferenciaFatura->AfterOpen = [this](TDataSet*) {
    if (TField* f = Q_DanfeConferenciaFatura->FindField(QStringLiteral("VDUP"))) f->SetDisplayFormat(QStringLiteral("#,0.00"));
  };
}

ConferenciaNFe::~ConferenciaNFe() = default;

// Spreads the heading over three labels: "Documento para Conferência", or "Documento Cancelado"
// with a blank in the middle one. All three are written on each call, so a report used for a
// cancelled invoice goes back to the normal heading at the next.
void ConferenciaNFe::Titulo(TppReport& r, bool cancelado) {
  const QString textos[3] = {QStringLiteral("Documento"), cancelado ? QStringLiteral(" ") : QStringLiteral("para"),
                             cancelado ? QStringLiteral("Cancelado") : QStringLiteral("Conferência")};
  const char* nomes[3] = {"ppLabel75", "ppLabel76", "ppLabel77"};
  // A label the layout does not have is passed over, and the rest of the heading is still written.
  for (int i = 0; i < 3; ++i)
    if (rpt::Element* e = r.Design().FindElement(QString::fromLatin1(nomes[i]))) e->text = textos[i];
}

}  // namespace edocimp
