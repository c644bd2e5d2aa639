// The word-processor side of the document-model printer: the template written to the private
// temporary folder, one filled copy per row of the main statements (filled here, without
// the word processor), and the office program's headless run that turns the copies into PDF
// for the viewer or the print queue. The CT-e companion documents run the same engine.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>

#include "module/framework/U_TAVRO.h"
#include "module/printing/U_ImprimeDocumento.h"
#include "module/printing/U_ImprimeDocumento_p.h"
#include "platform/files/Folders.h"
#include "platform/files/Office.h"
#include "platform/files/OfficeFill.h"
#include "platform/files/Shell.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Dialogs.h"

namespace imprimedoc {

namespace {

const QString kSegundaLinha =
    QStringLiteral("Verifique se existe layout do modelo cadastrado ou se o mesmo não está sendo visualizado!");

// A conversion that takes longer than this is ended.
constexpr int kLimiteConversaoMs = 120000;

QString Configuracao(const char* coluna) {
  try {
    return VarToStr(ValorConfiguracao(QLatin1String(coluna))).trimmed();
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

void SemEditor() {
  Application->MessageBox(QStringLiteral("Não existe nenhum Software necessário para visualizar o documento!\r"
                                         "Verifique a instalação do Microsoft Office ou OpenOffice"),
                          kAdvertencia, MB_OK | MB_ICONERROR);
}

void SemAcesso() {
  Application->MessageBox(QStringLiteral("Não foi possível acessar o modelo do OpenOffice.\r\n") + kSegundaLinha,
                          kAdvertencia, MB_OK | MB_ICONWARNING);
}

void Concluido() { Application->MessageBox(QStringLiteral("Processo Concluído!"), kAviso, MB_OK | MB_ICONINFORMATION); }

QString EditorOffice::Detecta() {
  programa_ = FindOfficeProgram(Configuracao("PROGRAMA_OFFICE"));
  if (OfficeAnswers(programa_)) return QStringLiteral("OPENOFFICE");
  programa_.clear();
  return QStringLiteral("NENHUM");
}

bool EditorOffice::Inicia() {
  Fecha();
  try {
    if (programa_.isEmpty()) throw Exception(QStringLiteral("programa não encontrado"));
    // A profile of the run's own, so a desktop session of the program does not take the work.
    perfil_ = PrivateTempSubdirectory(QStringLiteral("perfil_office"));
    iniciado_ = true;
    return true;
  } catch (const std::exception&) {
    Application->MessageBox(QStringLiteral("Não foi possível iniciar o OpenOffice.\r\nVerifique se este software está instalado!"),
                            kAdvertencia, MB_OK | MB_ICONWARNING);
    return false;
  }
}

void EditorOffice::Fecha() {
  // Conversions end within their time limit, so only their profile is left to remove; the
  // copies stay for the user.
  if (!perfil_.isEmpty()) QDir(perfil_).removeRecursively();
  perfil_.clear();
  iniciado_ = false;
}

QString EditorOffice::GravaModelo(const QByteArray& bytes, const QString& nomeGravado, const QString& pasta) {
  // The stored name only, made valid: a folder in it does not move the file elsewhere.
  const QString nome = NomeArquivoValido(QFileInfo(nomeGravado).fileName());
  if (nome.isEmpty()) throw Exception(QStringLiteral("modelo sem nome de arquivo"));
  QString arquivo = pasta + nome;
  {
    QFile f(arquivo);
    if (bytes.isEmpty() || !f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
      throw Exception(QStringLiteral("não foi possível gravar ") + arquivo);
  }
  const QString ext = QFileInfo(arquivo).suffix().toLower();
  if (ext == QLatin1String("doc") || ext == QLatin1String("rtf")) {
    // Older formats are filled as the program's own format.
    arquivo = ConvertWithOffice(programa_, arquivo, QStringLiteral("odt"), pasta, perfil_, kLimiteConversaoMs);
    if (arquivo.isEmpty()) throw Exception(QStringLiteral("conversão do modelo falhou"));
  }
  return arquivo;
}

QString EditorOffice::Copia(const QString& modelo, int k) {
  const QFileInfo fi(modelo);
  const QString copia = fi.absoluteDir().filePath(fi.completeBaseName() + QString::number(k) +
                                                  (fi.suffix().isEmpty() ? QString() : u'.' + fi.suffix()));
  QFile::remove(copia);  // the previous run's copy gives way
  return copia;
}

void EditorOffice::PreencheLinhas(const QString& arquivo, TQuery& q, int& k, QStringList& copias) {
  const OfficeTemplate modelo(arquivo, OfficeKindOf(arquivo));
  for (q.First(); !q.Eof(); q.Next()) {
    ++k;
    const QString copia = Copia(arquivo, k);
    OfficeValues valores;
    for (int i = 0; i < q.FieldCount(); ++i) {
      TField* f = q.Fields().Fields(i);
      valores.insert(f->FieldName().toUpper(), f->AsString());
    }
    modelo.Write(copia, valores);
    copias << copia;
  }
}

QStringList EditorOffice::ComoPdf(const QStringList& copias) const {
  QStringList pdfs;
  for (const QString& c : copias) {
    const QString pdf =
        ConvertWithOffice(programa_, c, QStringLiteral("pdf"), QFileInfo(c).absolutePath(), perfil_, kLimiteConversaoMs);
    if (pdf.isEmpty()) return {};
    pdfs << pdf;
  }
  return pdfs;
}

QString EditorOffice::Mostra(const QStringList& pdfs, const QStringList& copias) {
  TStringList lista;
  for (const QString& p : pdfs) lista.Add(p);
  const QString junto = JuntaPDFs(lista, QFileInfo(copias.front()).completeBaseName() + QStringLiteral("_documentos.pdf"));
  AbreArquivo(junto);
  return junto;
}

bool EditorOffice::Edita(const QStringList& copias) const {
  if (programa_.isEmpty() || copias.isEmpty()) return false;
  QStringList args;
  // Absolute paths start with "/", so no copy's name reads as an option.
  for (const QString& c : copias) args << QFileInfo(c).absoluteFilePath();
  return ShellRun(programa_, args);
}

void EditorOffice::Imprime(const QStringList& pdfs, const QString& fila, int copias, const std::function<void(int)>& aguardar) {
  int espera = StrToIntDef(Configuracao("ESPERA_IMPRESSAO_DOCUMENTO"), 120);
  if (espera <= 0) espera = 120;
  for (const QString& pdf : pdfs) {
    try {
      QStringList args;
      if (!fila.isEmpty()) args << QStringLiteral("-d") << fila;
      args << QStringLiteral("-n") << QString::number(copias) << QStringLiteral("--") << QFileInfo(pdf).absoluteFilePath();
      ShellRunAndWait(QStringLiteral("lp"), args, [] {
        Application->ProcessMessages();
        return true;
      });
      // The queue is watched until it empties; a queue that never does (a paused printer)
      // holds the run only for the configured time, counted in the waits themselves.
      qint64 esperado = 0;
      do {
        aguardar(500);
        esperado += 500;
        Application->ProcessMessages();
      } while (PrintQueueJobs(fila) >= 1 && esperado < qint64(espera) * 1000);
    } catch (const EAbort&) {
      throw;
    } catch (const std::exception&) {
    }
  }
}

}  // namespace imprimedoc

using imprimedoc::EditorOffice;

QString TF_ImprimeDocumento::DetectaEditor() { return p_->editor.Detecta(); }

bool TF_ImprimeDocumento::IniciaOpenOffice() {
  DocOpenOffice.clear();
  return p_->editor.Inicia();
}

QString TF_ImprimeDocumento::pastaDasCopias() const { return DiretorioTemp; }

void TF_ImprimeDocumento::AbreModeloOpenOffice(TObject* Sender, int Id) {
  if (!IniciaOpenOffice()) return;
  try {
    LiberaConsultas(Id);
    CriaConsultas(QStringLiteral("D"), Id);
    AtribuiParametros(QStringLiteral("D"), Id);
    const QString arquivo =
        p_->editor.GravaModelo(imprimedoc::BytesDo(Q_Reports->FieldByName(QStringLiteral("MODELO"))),
                               Q_Reports->FieldByName(QStringLiteral("NOME_ARQUIVO"))->AsString(), pastaDasCopias());
    MesclaDocumento(arquivo, QStringLiteral("OPENOFFICE"), Sender, Id);
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception&) {
    DocOpenOffice.clear();
    imprimedoc::SemAcesso();
  }
}

void TF_ImprimeDocumento::MesclaDocumento(const QString& Arquivo, const QString&, TObject* Sender, int Id) {
  DocOpenOffice.clear();
  std::vector<imprimedoc::Comando> principais;
  for (const imprimedoc::Comando& c : imprimedoc::Comandos(Id))
    if (c.master.isEmpty()) principais.push_back(c);
  if (principais.empty()) {
    const OfficeTemplate modelo(Arquivo, OfficeKindOf(Arquivo));
    const QString copia = NovaCopiaOpenOffice(Arquivo, 0, Sender);
    modelo.Write(copia, {});
    DocOpenOffice << copia;
    return;
  }
  // The copies of every main statement follow one another.
  int k = -1;
  for (const imprimedoc::Comando& c : principais) {
    TQuery* q = Consulta(QStringLiteral("RBqry_") + c.nome);
    if (!q) continue;
    if (!q->Active()) q->Open();
    EditorOffice::PreencheLinhas(Arquivo, *q, k, DocOpenOffice);
  }
}

QString TF_ImprimeDocumento::NovaCopiaOpenOffice(const QString& Arquivo, int Indice, TObject*) {
  return EditorOffice::Copia(Arquivo, Indice);
}

void TF_ImprimeDocumento::VisualizaEditor(TObject* Sender, int Id) {
  if (DetectaEditor() != QLatin1String("OPENOFFICE")) {
    imprimedoc::SemEditor();
    return;
  }
  AbreModeloOpenOffice(Sender, Id);
  if (DocOpenOffice.isEmpty()) return;
  // The filled copies themselves, left open in the office program for the user to correct
  // before printing; no PDF is made for a preview.
  UltimoPdf.clear();
  if (!p_->editor.Edita(DocOpenOffice)) {
    imprimedoc::SemAcesso();
    return;
  }
  imprimedoc::Concluido();
}

void TF_ImprimeDocumento::ImprimeEditor(TObject* Sender, int Id) {
  if (DetectaEditor() != QLatin1String("OPENOFFICE")) {
    imprimedoc::SemEditor();
    return;
  }
  struct Fecha {
    TF_ImprimeDocumento& f;
    ~Fecha() {
      try {
        f.FechaEditor();
      } catch (...) {
      }
    }
  } fecha{*this};
  ImprimeOpenOffice(Sender, Id);
}

void TF_ImprimeDocumento::ImprimeOpenOffice(TObject* Sender, int Id) {
  AbreModeloOpenOffice(Sender, Id);
  if (DocOpenOffice.isEmpty()) return;
  const QStringList pdfs = p_->editor.ComoPdf(DocOpenOffice);
  if (pdfs.isEmpty()) {
    imprimedoc::SemAcesso();
    return;
  }
  // Not from the print button the copies are also shown, as the word processor's windows were.
  if (Sender != B_Imprime) UltimoPdf = EditorOffice::Mostra(pdfs, DocOpenOffice);
  if (!PrintDialog1->Execute()) return;
  QPrinter& impressora = PrintDialog1->Printer();
  EditorOffice::Imprime(pdfs, impressora.printerName(), impressora.copyCount() > 0 ? impressora.copyCount() : 1, Aguardar);
  imprimedoc::Concluido();
}

int TF_ImprimeDocumento::TrabalhosImpressora() {
  try {
    return PrintQueueJobs(PrintDialog1->Printer().printerName());
  } catch (...) {
    return 0;
  }
}

void TF_ImprimeDocumento::FechaEditor() {
  DocOpenOffice.clear();
  p_->editor.Fecha();
}
