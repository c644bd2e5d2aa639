// The loading report as plain text for dot-matrix printers: per selected romaneio a header,
// the orders with their products in loading order, a product summary per embarkation place
// and a footer on every page, 80 columns by 66 lines.
#include "module/framework/U_TAVRO.h"
#include "module/framework/U_Utilitarios.h"
#include "module/printing/U_RDprint.h"
#include "module/printing/U_Rel_Expedicao.h"
#include "module/printing/U_Rel_Expedicao_Relatorio_p.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/StdCtrls.h"

namespace {

// Prints the selected romaneios line by line through RDprint1, using a cursor over Q_Relatorio
// that moves forward and is not rewound between romaneios. imprimeMatricial sets up the printer
// and calls Romaneio once per selected grid row; each call consumes rows until SEQUENCIAL_ROMANEIO
// changes, so the rows of a romaneio must be adjacent. The print position linha_, the page count
// pagina_ and the header data cab_ are shared by the methods, which have to run in the order
// header, titles, rows, summary, footer. A change of embarkation place or a full page goes through
// quebra, which reads the header again from the row now current.
constexpr int kUltimaLinha = 60;  // the body and the summaries stop here
constexpr int kLinhaRodape = 63;

// What a page header prints: the romaneio and the place of the rows it heads.
struct CabecalhoRelExpedicaoMatricial {
  QString romaneio, agente, cidade, uf, data, pedido, invoice, ordemVenda, container, observacoes, local;
  bool temInvoice = false;
};

class Matricial {
public:
  Matricial(TF_Rel_Expedicao& f) : f_(f), rd_(*f.RDprint1), q_(*f.Q_Relatorio) {
    rodape_ = VarToStr(ValorConfiguracao(QStringLiteral("TEXTO_RODAPE_RELATORIO")));
  }

  // Expects Q_Relatorio on the first row of the romaneio and leaves it on the first row of the
  // next one, or at Eof. The previous romaneio has already printed its footer, so only a page
  // change is needed here.
  void Romaneio(bool primeiro) {
    if (!primeiro) rd_.Novapagina();
    cab_ = leCabecalho();
    cabecalho();
    corpo();
  }

private:
  QString campo(const char* nome) const { return q_.FieldByName(QString::fromLatin1(nome))->AsString(); }

  CabecalhoRelExpedicaoMatricial leCabecalho() const {
    CabecalhoRelExpedicaoMatricial c;
    c.romaneio = campo("SEQUENCIAL_ROMANEIO");
    c.agente = campo("AGENTE");
    c.cidade = campo("CIDADE_AGENTE");
    c.uf = campo("UF_AGENTE");
    const TField* data = q_.FieldByName(QStringLiteral("DATA"));
    // A null date prints blank instead of being formatted.
    c.data = data->IsNull() ? QString() : FormatDateTime(QStringLiteral("dd/mm/yyyy"), data->AsDateTime());
    c.pedido = campo("PEDIDO");
    c.temInvoice = !q_.FieldByName(QStringLiteral("NUMERO_INVOICE"))->IsNull();
    c.invoice = campo("NUMERO_INVOICE");
    c.ordemVenda = campo("ID_ORDEM_VENDA");
    c.container = campo("NUMERO_CONTAINER");
    c.observacoes = campo("OBSERVACOES");
    c.local = campo("LOCAL_EMBARQUE");
    return c;
  }

  void cabecalho() {
    linha_ = 3;
    rd_.ImpF(linha_, 25, QStringLiteral("Expedição - Romaneio: ") + cab_.romaneio, TRDprint::expandido);
    const auto imp = [this](const QString& t) { rd_.ImpF(++linha_, 2, t, TRDprint::normal); };
    imp(QStringLiteral("Empresa: ") + f_.combo_empresas->Text());
    imp(QStringLiteral("Romaneio: ") + cab_.romaneio);
    imp(QStringLiteral("Agente: ") + cab_.agente);
    rd_.ImpF(linha_, 40, QStringLiteral("Cidade: ") + cab_.cidade, TRDprint::normal);
    rd_.ImpF(linha_, 70, QStringLiteral("UF: ") + cab_.uf, TRDprint::normal);
    imp(QStringLiteral("Data: ") + cab_.data);
    imp(QStringLiteral("Pedido: ") + cab_.pedido);
    if (cab_.temInvoice) {
      imp(QStringLiteral("Invoice: ") + cab_.invoice);
      imp(QStringLiteral("Ordem Venda: ") + cab_.ordemVenda);
      imp(QStringLiteral("Container: ") + cab_.container);
    }
    imp(QStringLiteral("Observação: ") + cab_.observacoes);
    rd_.ImpF(++linha_, 2, QStringLiteral("Local Embarque : ") + cab_.local, TRDprint::comp12);
    linha_ += 2;
  }

  void titulos() {
    rd_.ImpF(linha_, 2, QStringLiteral("Carrg."), TRDprint::comp12);
    rd_.ImpF(linha_, 10, QStringLiteral("Cliente Nome Fantasia"), TRDprint::comp12);
    rd_.ImpF(linha_, 32, QStringLiteral("Produto"), TRDprint::comp12);
    rd_.ImpF(linha_, 65, QStringLiteral("QTDE"), TRDprint::comp12);
    rd_.ImpF(linha_, 70, QStringLiteral("Unid."), TRDprint::comp12);
    ++linha_;
  }

  // Leaves linha_ alone; the caller changes the page or ends the romaneio afterwards. Numbering
  // runs on across romaneios because one Matricial serves the whole run.
  void rodape() {
    ++pagina_;
    rd_.ImpF(kLinhaRodape, 2, rodape_, TRDprint::comp12);
    rd_.ImpF(kLinhaRodape, 74, QStringLiteral("Pag: ") + QString::number(pagina_), TRDprint::comp12);
  }

  // Footer, new page, header and the body's titles, for the rows from the current one.
  void quebra() {
    rodape();
    rd_.Novapagina();
    cab_ = leCabecalho();
    cabecalho();
    titulos();
  }

  void corpo() {
    titulos();
    const QString romaneio = cab_.romaneio;
    bool primeira = true;
    QString cliente = campo("CODIGO_CLIENTE");
    while (!q_.Eof()) {
      if (campo("CODIGO_CLIENTE") != cliente) {
        cliente = campo("CODIGO_CLIENTE");
        primeira = true;
      }
      // Loading order and client name print on the first row of a client and again after a page
      // break, so that a continued page still names its client.
      if (primeira) {
        rd_.ImpF(linha_, 2, campo("DESCRICAO_ORDEM_CARREGAMENTO"), TRDprint::comp17);
        rd_.ImpF(linha_, 10, campo("NOME_FANTASIA_CLIENTE"), TRDprint::comp17);
        primeira = false;
      }
      rd_.ImpF(linha_, 32, campo("DESCRICAO_PRODUTO"), TRDprint::comp12);
      rd_.ImpF(linha_, 64,
               EspacosEsquerda(FormatFloat(QStringLiteral("#####,##0.00"),
                                           q_.FieldByName(QStringLiteral("QUANTIDADE"))->AsFloat()),
                               8),
               TRDprint::comp17);
      rd_.ImpF(linha_, 72, campo("CODIGO_UNIDADE_MEDIDA"), TRDprint::comp17);
      rd_.ImpF(linha_, 74, campo("TIPO_EMBARQUE"), TRDprint::comp17);
      ++linha_;
      // Taken before Next, because the summary belongs to the place of the row just printed and
      // not to the row the cursor reaches.
      const CabecalhoRelExpedicaoMatricial lugar = cab_;
      q_.Next();
      // Eof is tested as well because the last romaneio has no following row to reveal the change;
      // without it that romaneio would end with neither summary nor footer.
      if (q_.Eof() || campo("SEQUENCIAL_ROMANEIO") != romaneio) {
        ++linha_;
        resumo(lugar);
        rodape();
        return;
      }
      if (campo("LOCAL_EMBARQUE") == lugar.local) {
        if (linha_ > kUltimaLinha) {
          quebra();
          primeira = true;
        }
        continue;
      }
      // Another place: its summary always prints, on further pages when this one is full.
      resumo(lugar);
      quebra();
      primeira = true;
    }
  }

  void resumo(const CabecalhoRelExpedicaoMatricial& lugar) {
    TQuery& r = *f_.Q_ResumoLocalEmbarque;
    r.Close();
    r.ParamByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).SetAsString(lugar.romaneio);
    r.ParamByName(QStringLiteral("LOCAL_EMBARQUE")).SetAsString(lugar.local);
    // The text body has no break by package type, so Null is bound here, where the graphical
    // report binds the type whose group is ending.
    r.ParamByName(QStringLiteral("TIPO_EMBALAGEM")).SetValue(Null());
    r.ParamByName(QStringLiteral("ORDENAR_CODIGO")).SetAsInteger(f_.chkOrdenarResumo->Checked() ? 1 : 0);
    r.Open();
    // Returns true when it started a new page, which tells the caller to repeat the column titles.
    // This also happens after the last row of a kind, so its totals then stand under fresh titles.
    const auto fimDePagina = [&] {
      if (linha_ <= kUltimaLinha) return false;
      rodape();
      rd_.Novapagina();
      // The continuation page must show the place being summarised, so cab_ is swapped for the
      // header call and put back afterwards.
      const CabecalhoRelExpedicaoMatricial atual = cab_;
      cab_ = lugar;
      cabecalho();
      cab_ = atual;
      return true;
    };
    ++linha_;
    rd_.ImpF(linha_, 2, QStringLiteral("Resumo por Produto - Local Embarque ") + lugar.local, TRDprint::normal);
    // Both kinds, each with its titles and totals, also one the place has no rows of.
    for (const QString& tipo : {QStringLiteral("Caixas"), QStringLiteral("Peças")}) {
      double qtde = 0, peso = 0;
      const auto tituloKind = [&] {
        ++linha_;
        rd_.ImpF(linha_, 5, QStringLiteral("Produto"), TRDprint::comp12);
        rd_.ImpF(linha_, 56, QStringLiteral("Total(Unidades)"), TRDprint::comp12);
        rd_.ImpF(linha_, 70, QStringLiteral("Total(Quilos)"), TRDprint::comp12);
        ++linha_;
      };
      tituloKind();
      for (r.First(); !r.Eof(); r.Next()) {
        // The query returns both kinds together and is scanned once for each; TIPO_RESUMO has to
        // match these texts exactly, accent included.
        if (r.FieldByName(QStringLiteral("TIPO_RESUMO"))->AsString() != tipo) continue;
        rd_.ImpF(linha_, 2, tipo, TRDprint::comp12);
        const QString codigo = r.FieldByName(QStringLiteral("CODIGO_PRODUTO"))->AsString();
        double numero = 0;
        // Numeric codes are padded to four digits, 12 becoming 0012; a code that is not a number
        // prints unchanged.
        rd_.ImpF(linha_, 8, TryStrToFloat(codigo, numero) ? FormatFloat(QStringLiteral("0000"), numero) : codigo,
                 TRDprint::comp17);
        rd_.ImpF(linha_, 13, r.FieldByName(QStringLiteral("DESCRICAO_PRODUTO"))->AsString(), TRDprint::comp12);
        rd_.ImpF(linha_, 63, quantidade(r.FieldByName(QStringLiteral("QUANTIDADE"))->AsFloat()), TRDprint::comp17);
        rd_.ImpF(linha_, 74, peso10(r.FieldByName(QStringLiteral("PESO"))->AsFloat()), TRDprint::comp17);
        // The query delivers running totals, so the last row of the kind holds its total. A kind
        // without rows keeps 0.
        qtde = r.FieldByName(QStringLiteral("QUANTIDADE_ACUMULADA"))->AsFloat();
        peso = r.FieldByName(QStringLiteral("PESO_ACUMULADO"))->AsFloat();
        ++linha_;
        if (fimDePagina()) tituloKind();
      }
      rd_.ImpF(linha_, 63, quantidade(qtde), TRDprint::comp17);
      rd_.ImpF(linha_, 74, peso10(peso), TRDprint::comp17);
      ++linha_;
    }
  }

  static QString quantidade(double v) { return EspacosEsquerda(FormatFloat(QStringLiteral("#####,##0.00"), v), 8); }
  static QString peso10(double v) { return EspacosEsquerda(FormatFloat(QStringLiteral("0.000"), v), 10); }

  TF_Rel_Expedicao& f_;
  TRDprint& rd_;
  TQuery& q_;
  QString rodape_;
  CabecalhoRelExpedicaoMatricial cab_;
  int linha_ = 3;
  int pagina_ = 0;
};

}  // namespace

void TF_Rel_Expedicao::imprimeMatricial() {
  RDprint1->SetFonteTamanhoPadrao(10);
  RDprint1->SetTamanhoQteLPP(6);
  RDprint1->SetTamanhoQteLinhas(66);
  RDprint1->SetTamanhoQteColunas(80);
  RDprint1->PortaComunicacao = VarToStr(ValorConfiguracao(QStringLiteral("DISPOSITIVO_MATRICIAL")));
  RDprint1->Abrir();
  try {
    Matricial m(*this);
    // Rewinds once for the whole run; from here on the rows are consumed by Romaneio.
    Q_Relatorio->First();
    const int romaneios = DBGrid1->SelectedRows()->Count();
    // Eof also ends the loop, since a selected romaneio without rows would leave fewer groups than
    // selected grid rows.
    for (int i = 0; i < romaneios && !Q_Relatorio->Eof(); ++i) m.Romaneio(i == 0);
  } catch (...) {
    RDprint1->Cancelar();  // closed without showing what a failed run left
    throw;
  }
  RDprint1->Fechar();
}
