/*
 * Prints the divergences found between old and new slip settings in one validation session, as a
 * preview on screen. The constructor prepares the query and lays the report out over it, and links
 * the event that loads the company logo. Pr_ImprimeDivergenciaHomologacao then binds the current
 * session, opens the query, fills in the user and title, and runs the preview. Layout and printing
 * code meet through element names, so a name changed in one place must be changed in the other.
 */
#include "module/bank_slips/emissao/U_Rel_DivergenciaHomologacao.h"

#include <QBuffer>
#include <QImage>
#include <tuple>

#include "module/bank_slips/emissao/U_EdocImpressaoBoleto_p.h"
#include "module/bank_slips/emissao/U_ValidacaoHomologacaoBoleto.h"
#include "module/framework/U_Preview.h"
#include "module/framework/U_TAVRO.h"
#include "platform/data/DBTables.h"
#include "platform/report/Report.h"

TF_Rel_DivergenciaHomologacao* F_Rel_DivergenciaHomologacao = nullptr;

namespace {

using rpt::Align;
using rpt::Band;
using rpt::Element;

// Returns the new element so that a caller can adjust it further, as the report title does with
// its height.
Element& Rotulo(Band& b, const char* nome, const QString& texto, double x, double y, double w, bool negrito = true,
                double tamanho = 8, Align a = Align::Left) {
  Element& e = b.AddLabel(QString::fromLatin1(nome), texto, x, y, w, 16);
  e.font.size = tamanho;
  e.font.bold = negrito;
  e.align = a;
  return e;
}

Element& CampoRelDivergenciaHomologacao(Band& b, const char* nome, const char* campo, double x, double y, double w, double h = 16) {
  Element& e = b.AddField(QString::fromLatin1(nome), QString::fromLatin1(campo), x, y, w, h);
  e.font.size = 8;
  return e;
}

// Letter paper with margins of 6.35 mm: 768 units of band width.
void MontaRelDivergenciaHomologacao(TppReport& r, TDataSet* dados) {
  // Starts from an empty design, so bands from an earlier layout cannot remain.
  rpt::Report& d = r.Design();
  d.Clear();
  d.name = QStringLiteral("ppR_DivergenciaHomologacao");
  d.page = rpt::PageSetup::Letter();
  d.page.marginTopMm = d.page.marginLeftMm = d.page.marginRightMm = d.page.marginBottomMm = 6.35;
  r.DataPipeline = dados;
  // The usable width is the page width less the left and right margins: 215.9 mm minus 12.7 mm
  // leaves 203.2 mm, or 8 inches, which at 96 units per inch is 768.
  const double W = d.page.PageWidth() - 2 * rpt::Millimetres(6.35);

  Band& h = d.AddBand(rpt::BandKind::PageHeader, QStringLiteral("Cabecalho"), 70);
  // Only the frame is placed here; the picture is filled in just before printing.
  Element& logo = h.Add(Element{});
  logo.name = QStringLiteral("imgLogotipo");
  logo.kind = rpt::ElementKind::Image;
  logo.left = 0;
  logo.top = 0;
  logo.width = 150;
  logo.height = 60;
  Rotulo(h, "lblTitulo", QString(), 160, 8, W - 160, true, 14, Align::Right).height = 26;
  h.AddShape(QStringLiteral("linCabecalho"), rpt::ShapeKind::HorizontalLine, 0, 66, W, 2);
  struct Linha {
    const char* rotulo;
    const char* nome;
    const char* campo;
  } linhas[] = {{"Empresa:", "dbEmpresa", "EMPRESA"},
                {"Banco:", "dbBanco", "BANCO_DESCRICAO"},
                {"Agência:", "dbAgencia", "AGENCIA_DESCRICAO"},
                {"Conta Corrente:", "dbConta", "CONTA_DESCRICAO"},
                {"Espécie Cobrança:", "dbEspecie", "ESPECIE_COBRANCA_DESCRICAO"}};
  // The account's values come with its first row.
  d.AddGroup(QStringLiteral("Conta"), QStringLiteral("EMPRESA+CONTA_DESCRICAO+ESPECIE_COBRANCA_DESCRICAO"), 126, 0);
  Band& g = *d.GroupHeader(QStringLiteral("Conta"));
  double y = 2;
  int i = 0;
  for (const Linha& l : linhas) {
    // Names the captions lbl0 to lbl4. The converted name is a temporary that lives until the call
    // has finished, which is long enough for Rotulo to copy it into a string.
    Rotulo(g, QStringLiteral("lbl%1").arg(i++).toLatin1().constData(), QString::fromUtf8(l.rotulo), 0, y, 124);
    CampoRelDivergenciaHomologacao(g, l.nome, l.campo, 128, y, W - 128);
    y += 18;
  }
  g.AddShape(QStringLiteral("linColunas"), rpt::ShapeKind::HorizontalLine, 0, y + 2, W, 1);
  Rotulo(g, "lblCampoAlterado", QStringLiteral("Campo Alterado"), 0, y + 6, 240);
  Rotulo(g, "lblValorAntigo", QStringLiteral("Valor Antigo"), 246, y + 6, 258);
  Rotulo(g, "lblValorNovo", QStringLiteral("Valor Novo"), 510, y + 6, W - 510);
  g.AddShape(QStringLiteral("linColunas2"), rpt::ShapeKind::HorizontalLine, 0, y + 24, W, 1);

  Band& det = d.AddBand(rpt::BandKind::Detail, QStringLiteral("Detalhe"), 18);
  CampoRelDivergenciaHomologacao(det, "dbCampoAlterado", "CAMPO_ALTERADO", 0, 1, 240).wordWrap = true;
  // Both value columns wrap and stretch, so long settings make the row grow instead of being cut
  // off. They use the positions of their titles: the old value covers 246 to 504, and the new one
  // starts at 510 and takes the remaining 258 units.
  for (auto [nome, campo, x, w] : {std::tuple{"dbValorAntigo", "VALOR_ANTIGO", 246.0, 258.0},
                                   std::tuple{"dbValorNovo", "VALOR_NOVO", 510.0, W - 510}}) {
    Element& m = CampoRelDivergenciaHomologacao(det, nome, campo, x, 1, w);
    m.wordWrap = true;
    m.stretch = true;
  }

  Band& f = d.AddBand(rpt::BandKind::PageFooter, QStringLiteral("Rodape"), 26);
  f.AddShape(QStringLiteral("linRodape"), rpt::ShapeKind::HorizontalLine, 0, 2, W, 1);
  Rotulo(f, "lblUsuarioTexto", QStringLiteral("Usuário:"), 0, 6, 56);
  Rotulo(f, "lblUsuario", QString(), 60, 6, 200, false);
  Rotulo(f, "lblEmissaoTexto", QStringLiteral("Emissão:"), 270, 6, 62);
  Element& emissao = f.AddSys(QStringLiteral("sysEmissao"), rpt::SysKind::DateTime, QString(), 334, 6, 140, 16);
  emissao.mask = QStringLiteral("dd/mm/yyyy h:nn");
  emissao.font.size = 8;
  Element& pagina = f.AddSys(QStringLiteral("sysPagina"), rpt::SysKind::PageOfCount, QStringLiteral("Página "), W - 140,
                             6, 140, 16);
  pagina.font.size = 8;
  pagina.align = Align::Right;
}

}  // namespace

TF_Rel_DivergenciaHomologacao::TF_Rel_DivergenciaHomologacao(TComponent* AOwner) : TFilter(AOwner) {
  SetName(QStringLiteral("F_Rel_DivergenciaHomologacao"));
  SetCaption(QStringLiteral("Divergências Homologação Boleto"));
  // The joins are inner, so a divergence appears only when its account, title, company, collection
  // type, agency and bank all exist. The company code is padded to two digits: company 3 prints as
  // (03) followed by its name.
  Q_DivergenciaHomologacaoBoleto = boleto_p::Consulta(QStringLiteral(
      "SELECT E.ID_ESPECIE_COBRANCA || ' - ' || E.DESCRICAO ESPECIE_COBRANCA_DESCRICAO,\n"
      "       '(' || LPAD(T.CODIGO_EMPRESA, 2, '0') || ')' || EM.RAZAO_SOCIAL EMPRESA,\n"
      "       T.CODIGO_BANCO || ' - ' || B.NOME BANCO_DESCRICAO,\n"
      "       A.CODIGO_AGENCIA || ' - ' || A.NOME AGENCIA_DESCRICAO,\n"
      "       C.NUMERO_CONTA || '-' || C.DIGITO_CONTA || ' - ' || C.NOME CONTA_DESCRICAO,\n"
      "       D.CAMPO_ALTERADO, D.VALOR_ANTIGO, D.VALOR_NOVO\n"
      "  FROM TAVRO_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO D\n"
      " INNER JOIN TAVRO_FIN.CONTA_CORRENTE C ON C.SEQUENCIAL_CONTA_CORRENTE = D.SEQUENCIAL_CONTA_CORRENTE\n"
      " INNER JOIN TAVRO_FIN.TITULO_RECEBER T ON T.SEQUENCIAL_TITULO_RECEBER = D.SEQUENCIAL_TITULO_RECEBER\n"
      " INNER JOIN TAVRO_FIS.EMPRESA EM ON EM.CODIGO_EMPRESA = T.CODIGO_EMPRESA\n"
      " INNER JOIN TAVRO_FIN.ESPECIE_COBRANCA E ON E.ID_ESPECIE_COBRANCA = D.ID_ESPECIE_COBRANCA\n"
      " INNER JOIN TAVRO_FIN.AGENCIA A ON A.SEQUENCIAL_AGENCIA = C.SEQUENCIAL_AGENCIA\n"
      " INNER JOIN TAVRO_FIN.BANCO B ON B.CODIGO_BANCO = A.CODIGO_BANCO\n"
      " WHERE D.SESSAO_HOMOLOGACAO = :SESSAO_HOMOLOGACAO\n"
      " ORDER BY D.CAMPO_ALTERADO"));
  ppR_DivergenciaHomologacao = std::make_unique<TppReport>();
  MontaRelDivergenciaHomologacao(*ppR_DivergenciaHomologacao, Q_DivergenciaHomologacaoBoleto.get());
  ppR_DivergenciaHomologacao->Design().beforePrint = [this](rpt::Report& r) { ppR_DivergenciaHomologacaoBeforePrint(r); };
  DoCreate();
}

TF_Rel_DivergenciaHomologacao::~TF_Rel_DivergenciaHomologacao() {
  // Clears the global pointer only when it refers to this form, leaving another instance's pointer
  // alone.
  if (F_Rel_DivergenciaHomologacao == this) F_Rel_DivergenciaHomologacao = nullptr;
}

void TF_Rel_DivergenciaHomologacao::ppR_DivergenciaHomologacaoBeforePrint(rpt::Report& r) {
  rpt::Element* logo = r.FindElement(QStringLiteral("imgLogotipo"));
  // The tag marks that the logo was already tried, so a repeated event does not load it again.
  if (!logo || !logo->enabled || logo->tag != 0) return;
  // Set before loading, so a missing or failing logo is not tried again either.
  logo->tag = 1;
  try {
    const std::unique_ptr<QImage> imagem = LogotipoEmpresa();
    if (!imagem || imagem->isNull()) return;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The report element takes encoded image bytes, so the picture is written as PNG into memory.
    imagem->save(&buffer, "PNG");
    logo->picture = bytes;
  } catch (const std::exception&) {
    // The report prints without the logo.
  }
}

// Closes the query first, so the new session key takes effect and rows of an earlier preview are
// not reused.
void TF_Rel_DivergenciaHomologacao::Pr_ImprimeDivergenciaHomologacao() {
  TQuery& q = *Q_DivergenciaHomologacaoBoleto;
  q.Close();
  q.ParamByName(QStringLiteral("SESSAO_HOMOLOGACAO")).SetAsFloat(SessaoHomologacao());
  q.Open();
  rpt::Report& d = ppR_DivergenciaHomologacao->Design();
  // The result is used without a null check, so the layout must keep elements named lblUsuario and
  // lblTitulo.
  d.FindElement(QStringLiteral("lblUsuario"))->text = UsuarioBanco();
  d.FindElement(QStringLiteral("lblTitulo"))->text = QStringLiteral("Divergências Homologação Boleto");
  d.title = QStringLiteral("Divergências Homologação Boleto");
  ppR_DivergenciaHomologacao->DeviceType = QStringLiteral("Screen");
  // Closes the query when the method ends, also through an exception. It is declared before the
  // preview and so destroyed after it, which keeps the rows available for as long as the preview
  // exists.
  struct Fecha {
    TQuery& q;
    ~Fecha() { q.Close(); }
  } fecha{q};
  TF_Preview preview;
  preview.Execute(*ppR_DivergenciaHomologacao);
}
