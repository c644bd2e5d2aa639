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
#include "platform/rtl/DateTime.h"
#include "platform/vendor/Componentes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"

namespace {

constexpr int kChaveClausula = 25;

struct Documento {
  int id = 0;
  QString chave;
  QByteArray xml;
};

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
      "SELECT NF.ID_NOTA_FISCAL, NF.CHAVE_ACESSO, NF.ARQUIVO_NFE XML\n"
      "  FROM TAVRO_NFE.NOTA_FISCAL NF\n"
      " WHERE NF.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM TAVRO.CLAUSULA_IN C WHERE C.CHAVE = :CHAVE)\n"
      " ORDER BY NF.ID_NOTA_FISCAL"));
  q.ParamByName(QStringLiteral("CHAVE")).SetAsInteger(kChaveClausula);
  q.Open();
  std::vector<Documento> docs;
  for (q.First(); !q.Eof(); q.Next()) {
    Documento d;
    d.id = q.FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsInteger();
    d.chave = q.FieldByName(QStringLiteral("CHAVE_ACESSO"))->AsString().trimmed();
    d.xml = q.FieldByName(QStringLiteral("XML"))->AsString().toUtf8();
    docs.push_back(std::move(d));
  }
  return docs;
}

void Grava(const QString& caminho, const QByteArray& dados) {
  QFile f(caminho);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(dados) != dados.size())
    throw Exception(QStringLiteral("Não foi possível gravar o arquivo %1.").arg(QDir::toNativeSeparators(caminho)));
}

// The DANFE of one document as a PDF file, drawn by the company's component from the XML with
// the template; nothing is left of a DANFE that failed.
void GravaDanfe(vendor::TComponenteNFe& componente, const Documento& d, const QString& modelo, const QString& caminho) {
  if (d.xml.isEmpty()) throw Exception(QStringLiteral("A NFe %1 não possui arquivo XML.").arg(d.chave));
  try {
    componente.ExportarDanfe(QStringLiteral("1"), QString::fromUtf8(d.xml), modelo, 0, caminho, true);
  } catch (...) {
    QFile::remove(caminho);
    throw;
  }
}

// An archive without entries: only its end-of-directory record.
QByteArray ArquivoZipVazio() {
  QByteArray zip("PK\x05\x06", 4);
  zip.append(18, '\0');
  return zip;
}

}  // namespace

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

  // The company's component draws the DANFE, with that company's logo (not the one loaded
  // last) and its template: the one given, else the templates folder's "Danfe/retrato.rtm".
  std::unique_ptr<vendor::TComponenteNFe> componente;
  if (danfe) {
    componente.reset(CriarComponenteNFe(CodigoEmpresa));
    // The logo is the company's parameter, whether or not its component has a settings file.
    if (componente->DanfeSettings.LogotipoEmitente.isEmpty())
      componente->DanfeSettings.LogotipoEmitente = ParametrosEdoc().ARQUIVO_LOGO;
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
      GravaDanfe(*componente, d, CaminhoRTM, caminho);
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
