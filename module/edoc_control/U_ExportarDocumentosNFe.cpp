#include "module/edoc_control/U_ExportarDocumentosNFe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <vector>

#include "module/edoc_control/U_ConfiguracaoComponentes.h"
#include "module/edoc_control/U_ControleTipoDocumento.h"
#include "platform/data/DBTables.h"
#include "platform/files/PdfMerge.h"
#include "platform/files/Shell.h"
#include "platform/files/Zip.h"
#include "platform/report/Layout.h"
#include "platform/report/LayoutJson.h"
#include "platform/report/Render.h"
#include "platform/report/Report.h"
#include "platform/report/RowSource.h"
#include "platform/rtl/DateTime.h"
#include "platform/vendor/Componentes.h"
#include "platform/vendor/Danfe.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"

namespace {

constexpr int kChaveClausula = 25;

struct Documento {
  int id = 0;
  QString chave;
  QByteArray xml;
  std::vector<Variant> valores;  // in the order of ColunasDanfe()
};

std::vector<rpt::TableRowSource::Column> ColunasDanfe() {
  using rpt::FieldKind;
  return {{QStringLiteral("CHAVE_ACESSO")},
          {QStringLiteral("CHAVE_FORMATADA")},
          {QStringLiteral("ESPECIE")},
          {QStringLiteral("SERIE")},
          {QStringLiteral("NUMERO_DOCUMENTO"), FieldKind::Integer},
          {QStringLiteral("DATA_EMISSAO"), FieldKind::DateTime, {}, QStringLiteral("dd/mm/yyyy")},
          {QStringLiteral("DATA_SAIDA_ENTRADA"), FieldKind::DateTime, {}, QStringLiteral("dd/mm/yyyy")},
          {QStringLiteral("NOME_DEST")},
          {QStringLiteral("CNPJ_CPF_DEST")},
          {QStringLiteral("VALOR_TOTAL"), FieldKind::Float, {}, QStringLiteral("#,##0.00")},
          {QStringLiteral("PROTOCOLO")},
          {QStringLiteral("EMPRESA")}};
}

// The access key in groups of four, as the DANFE prints it.
QString ChaveFormatada(const QString& chave) {
  QString out;
  for (int i = 0; i < chave.size(); i += 4) {
    if (!out.isEmpty()) out += QLatin1Char(' ');
    out += chave.mid(i, 4);
  }
  return out;
}

// A file name from the access key: the key comes from the database, so only its letters and
// digits make the name and it can never reach outside the chosen folder.
QString NomeArquivo(const Documento& d, const QString& extensao) {
  QString nome;
  for (const QChar c : d.chave)
    if (c.isLetterOrNumber() && c.unicode() < 128) nome += c;
  if (nome.isEmpty()) nome = QStringLiteral("NFe%1").arg(d.id);
  return nome + extensao;
}

std::vector<Documento> LeDocumentos() {
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(QStringLiteral(
      "SELECT NF.ID_NOTA_FISCAL, NF.CHAVE_ACESSO, NF.ESPECIE, NF.SERIE, NF.NUMERO_DOCUMENTO,\n"
      "       NF.DATA_EMISSAO, NF.DATA_SAIDA_ENTRADA, NF.NOME_DEST, NF.CNPJ_CPF_DEST, NF.VALOR_TOTAL,\n"
      "       NF.NUMERO_PROTOCOLO PROTOCOLO, NF.ARQUIVO_NFE, E.RAZAO_SOCIAL EMPRESA\n"
      "  FROM TAVRO_NFE.NOTA_FISCAL NF, TAVRO_FIS.EMPRESA E\n"
      " WHERE NF.CODIGO_EMPRESA = E.CODIGO_EMPRESA(+)\n"
      "   AND NF.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM TAVRO.CLAUSULA_IN C WHERE C.CHAVE = :CHAVE)\n"
      " ORDER BY NF.ID_NOTA_FISCAL"));
  q.ParamByName(QStringLiteral("CHAVE")).SetAsInteger(kChaveClausula);
  q.Open();
  std::vector<Documento> docs;
  for (q.First(); !q.Eof(); q.Next()) {
    const QString xml = q.FieldByName(QStringLiteral("ARQUIVO_NFE"))->AsString();
    Documento d;
    d.id = q.FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsInteger();
    d.chave = q.FieldByName(QStringLiteral("CHAVE_ACESSO"))->AsString().trimmed();
    d.xml = xml.toUtf8();
    for (const auto& c : ColunasDanfe()) {
      if (c.name == QLatin1String("CHAVE_FORMATADA")) d.valores.emplace_back(ChaveFormatada(d.chave));
      else d.valores.push_back(q.FieldByName(c.name)->Value());
    }
    docs.push_back(std::move(d));
  }
  return docs;
}

void Grava(const QString& caminho, const QByteArray& dados) {
  QFile f(caminho);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(dados) != dados.size())
    throw Exception(QStringLiteral("Não foi possível gravar o arquivo %1.").arg(QDir::toNativeSeparators(caminho)));
}

void MontaDanfe(rpt::Report& relatorio, const QString& caminhoRTM) {
  if (!caminhoRTM.isEmpty()) {
    QFile f(caminhoRTM);
    if (!f.open(QIODevice::ReadOnly))
      throw Exception(QStringLiteral("Não foi possível ler o modelo da Danfe %1.").arg(caminhoRTM));
    rpt::LoadLayout(relatorio, f.readAll());
    return;
  }
  MontaDanfePadrao(relatorio);
}

// The DANFE of one document as a PDF file.
void GravaDanfe(const Documento& d, const QString& caminhoRTM, const QString& caminho, const QString& logo) {
  if (d.xml.isEmpty()) throw Exception(QStringLiteral("A NFe %1 não possui arquivo XML.").arg(d.chave));
  // An NF-e's own XML prints through the NF-e component; the row's fields only without one.
  if (caminhoRTM.isEmpty() && d.xml.contains("<infNFe")) {
    vendor::GravarDanfePdf(d.xml, caminho, logo);
    return;
  }
  rpt::Report relatorio;
  MontaDanfe(relatorio, caminhoRTM);
  rpt::TableRowSource linhas(ColunasDanfe());
  linhas.AddRow(d.valores);
  const rpt::Document doc = rpt::LayoutReport(relatorio, &linhas);
  QString erro;
  if (!rpt::SavePdf(doc, caminho, &erro, 150))
    throw Exception(QStringLiteral("Não foi possível gravar a Danfe %1: %2").arg(caminho, erro));
}

// An archive without entries: only its end-of-directory record.
QByteArray ArquivoZipVazio() {
  QByteArray zip("PK\x05\x06", 4);
  zip.append(18, '\0');
  return zip;
}

}  // namespace

void MontaDanfePadrao(rpt::Report& r) {
  using namespace rpt;
  r.Clear();
  r.name = QStringLiteral("Danfe");
  r.title = QStringLiteral("DANFE");
  r.page = PageSetup::A4();
  const double w = r.page.BandWidth();
  Band& b = r.AddBand(BandKind::Detail, QStringLiteral("Detalhe"), Millimetres(120));
  b.forceNewPage = true;
  auto rotulo = [&](const char* nome, const QString& texto, double x, double y, double larg, double tam, bool negrito) {
    Element& e = b.AddLabel(QString::fromLatin1(nome), texto, x, y, larg, tam * 2);
    e.font.size = tam;
    e.font.bold = negrito;
    return &e;
  };
  auto campo = [&](const char* nome, const char* fieldName, double x, double y, double larg, double tam) {
    Element& e = b.AddField(QString::fromLatin1(nome), QString::fromLatin1(fieldName), x, y, larg, tam * 2);
    e.font.size = tam;
    return &e;
  };
  b.AddShape(QStringLiteral("Moldura"), ShapeKind::Rectangle, 0, 0, w, Millimetres(115));
  rotulo("lblEmitente", QStringLiteral("Emitente"), 6, 4, 300, 7, false);
  campo("txtEmitente", "EMPRESA", 6, 20, 380, 10)->font.bold = true;
  rotulo("lblDanfe", QStringLiteral("DANFE"), w - 230, 4, 220, 14, true)->align = Align::Center;
  rotulo("lblDescricao", QStringLiteral("Documento Auxiliar da Nota Fiscal Eletrônica"), w - 230, 34, 220, 7, false)
      ->align = Align::Center;
  rotulo("lblNumero", QStringLiteral("Nº"), w - 230, 56, 24, 9, true);
  campo("txtNumero", "NUMERO_DOCUMENTO", w - 204, 56, 90, 9);
  rotulo("lblSerie", QStringLiteral("Série"), w - 110, 56, 40, 9, true);
  campo("txtSerie", "SERIE", w - 66, 56, 56, 9);
  b.AddShape(QStringLiteral("Linha1"), ShapeKind::HorizontalLine, 0, 84, w, 1);
  rotulo("lblChave", QStringLiteral("Chave de acesso"), 6, 90, 200, 7, false);
  campo("txtChave", "CHAVE_FORMATADA", 6, 104, w - 12, 10)->font.bold = true;
  Element code;
  code.name = QStringLiteral("CodigoBarras");
  code.kind = ElementKind::Barcode;
  code.barcode = BarcodeKind::Code128;
  code.field = QStringLiteral("CHAVE_ACESSO");
  code.left = 6;
  code.top = 130;
  code.width = w - 12;
  code.height = 50;
  b.Add(code);
  rotulo("lblProtocolo", QStringLiteral("Protocolo de autorização de uso"), 6, 190, 240, 7, false);
  campo("txtProtocolo", "PROTOCOLO", 250, 190, 200, 8);
  b.AddShape(QStringLiteral("Linha2"), ShapeKind::HorizontalLine, 0, 210, w, 1);
  rotulo("lblDestinatario", QStringLiteral("Destinatário / Remetente"), 6, 216, 300, 7, true);
  rotulo("lblNome", QStringLiteral("Nome / Razão Social"), 6, 234, 150, 7, false);
  campo("txtNome", "NOME_DEST", 160, 234, w - 170, 8);
  rotulo("lblCnpj", QStringLiteral("CNPJ / CPF"), 6, 252, 150, 7, false);
  campo("txtCnpj", "CNPJ_CPF_DEST", 160, 252, 200, 8);
  rotulo("lblEmissao", QStringLiteral("Data de emissão"), 6, 270, 150, 7, false);
  campo("txtEmissao", "DATA_EMISSAO", 160, 270, 120, 8)->mask = QStringLiteral("dd/mm/yyyy");
  rotulo("lblSaida", QStringLiteral("Data de saída / entrada"), 300, 270, 150, 7, false);
  campo("txtSaida", "DATA_SAIDA_ENTRADA", 454, 270, 120, 8)->mask = QStringLiteral("dd/mm/yyyy");
  b.AddShape(QStringLiteral("Linha3"), ShapeKind::HorizontalLine, 0, 292, w, 1);
  rotulo("lblTotal", QStringLiteral("Valor total da nota"), 6, 300, 200, 9, true);
  Element* total = campo("txtTotal", "VALOR_TOTAL", w - 206, 300, 200, 10);
  total->align = Align::Right;
  total->mask = QStringLiteral("#,##0.00");
  total->font.bold = true;
}

void ExportarDocumentosNFe(int Avisa, int Tipo, int CodigoEmpresa, int Quantidade, const QString& Pasta,
                           const QString& CaminhoRTM) {
  const QString pasta = Pasta.trimmed();
  if (pasta.isEmpty() || !QFileInfo(pasta).isDir())
    throw Exception(QStringLiteral("A pasta \"%1\" não existe, por favor verifique.").arg(pasta));
  const QDir dir(pasta);
  const bool exportar = Avisa != 0;
  const bool danfe = Tipo != 0;
  const bool varios = Quantidade > 1;
  // Several documents go into one archive in the chosen folder; their files are made in a
  // temporary folder of their own that goes away with them.
  const QString arquivoZip = dir.filePath(QStringLiteral("ArquivosCompactados - ") +
                                          (danfe ? QStringLiteral("Danfe") : QStringLiteral("XML")) +
                                          QStringLiteral(".zip"));
  // The export replaces the archive from the start: after a failure no older one is taken for it.
  if (varios && QFileInfo::exists(arquivoZip) && !QFile::remove(arquivoZip))
    throw Exception(QStringLiteral("Não foi possível substituir o arquivo %1.").arg(QDir::toNativeSeparators(arquivoZip)));
  std::optional<QTemporaryDir> temporaria;
  if (varios && !temporaria.emplace().isValid())
    throw Exception(QStringLiteral("Não foi possível criar a pasta temporária dos arquivos."));
  const QDir destino = varios ? QDir(temporaria->path()) : dir;

  // The DANFE carries the logo of the company it is exported for, not of the one loaded last,
  // and the layout kept in that company's templates folder when one is there.
  QString logo = ParametrosEdoc().ARQUIVO_LOGO;
  QString modelo = CaminhoRTM;
  if (danfe && CodigoEmpresa > 0) {
    const std::unique_ptr<vendor::TComponenteNFe> componente(CriarComponenteNFe(CodigoEmpresa));
    logo = ParametrosEdoc().ARQUIVO_LOGO;
    if (modelo.isEmpty() && !componente->DiretorioTemplates().isEmpty()) {
      const QString retrato = QDir(componente->DiretorioTemplates()).filePath(QStringLiteral("Danfe/retrato.rtm"));
      if (QFileInfo::exists(retrato)) modelo = retrato;
    }
  }
  const std::vector<Documento> docs = LeDocumentos();
  std::vector<ZipEntry> entradas;
  QStringList visualizar;
  for (const Documento& d : docs) {
    const QString nome = NomeArquivo(d, danfe ? QStringLiteral(".pdf") : QStringLiteral(".xml"));
    const QString caminho = destino.filePath(nome);
    if (!danfe) {
      Grava(caminho, d.xml);
      if (varios) entradas.push_back({nome, caminho, {}});
      continue;
    }
    try {
      GravaDanfe(d, modelo, caminho, logo);
    } catch (const Exception& e) {
      throw Exception(QStringLiteral(" Falha ao obter a DANFE da NFe!\n") + e.Message());
    }
    if (!exportar) visualizar << caminho;
    else if (varios) entradas.push_back({nome, caminho, {}});
  }

  if (!visualizar.isEmpty()) {
    MessageDlg(QStringLiteral("Donwload realizado com sucesso, abrindo arquivo ..."), mtInformation, mbOK);
    const QString temp = ObterDiretorioTemporario();
    if (temp.isEmpty()) throw Exception(QStringLiteral("Não foi possível encontrar a pasta temporária."));
    const QString juntas = QDir(temp).filePath(QStringLiteral("Danfe") + FormatDateTime(QStringLiteral("ddmmyyyyhhnnss"), Now()) +
                                               QStringLiteral(".pdf"));
    MergePdfFiles(visualizar, juntas);
    ShellOpen(juntas);
  }
  if (varios) {
    // The archive is made even when nothing went into it (the preview of several DANFEs).
    try {
      if (entradas.empty()) Grava(arquivoZip, ArquivoZipVazio());
      else ZipFiles(arquivoZip, entradas);
    } catch (...) {
      QFile::remove(arquivoZip);  // no partial archive
      throw;
    }
  }
  if (exportar)
    MessageDlg(danfe ? QStringLiteral("Danfe(s) exportado(s) com sucesso!") : QStringLiteral("XML(s) exportado(s) com sucesso!"),
               mtInformation, mbOK);
}
