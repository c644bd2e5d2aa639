// The word-processor side of the document-model printer: the template written to the private
// temporary folder, one filled copy per row of the main statements (filled here, without
// the word processor), and the office program's headless run that turns the copies into PDF
// for the viewer or the print queue.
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

namespace {

using imprimedoc::kAdvertencia;
using imprimedoc::kAviso;

const QString kSegundaLinha =
    QStringLiteral("Verifique se existe layout do modelo cadastrado ou se o mesmo não está sendo visualizado!");

// A conversion that takes longer than this is ended.
constexpr int kLimiteConversaoMs = 120000;

void SemEditor() {
  Application->MessageBox(QStringLiteral("Não existe nenhum Software necessário para visualizar o documento!\r"
                                         "Verifique a instalação do Microsoft Office ou OpenOffice"),
                          kAdvertencia, MB_OK | MB_ICONERROR);
}

void SemAcesso() {
  Application->MessageBox(QStringLiteral("Não foi possível acessar o modelo do OpenOffice.\r\n") + kSegundaLinha,
                          kAdvertencia, MB_OK | MB_ICONWARNING);
}

QString Configuracao(const char* coluna) {
  try {
    return VarToStr(ValorConfiguracao(QLatin1String(coluna))).trimmed();
  } catch (const std::exception&) {
    return {};
  }
}

// Copy k of a template: its name with k before the extension, beside it.
QString CaminhoCopia(const QString& modelo, int k) {
  const QFileInfo fi(modelo);
  return fi.absoluteDir().filePath(fi.completeBaseName() + QString::number(k) +
                                   (fi.suffix().isEmpty() ? QString() : u'.' + fi.suffix()));
}

}  // namespace

QString TF_ImprimeDocumento::DetectaEditor() {
  p_->programa = FindOfficeProgram(Configuracao("PROGRAMA_OFFICE"));
  if (OfficeAnswers(p_->programa)) return QStringLiteral("OPENOFFICE");
  p_->programa.clear();
  return QStringLiteral("NENHUM");
}

bool TF_ImprimeDocumento::IniciaOpenOffice() {
  FechaEditor();
  try {
    if (p_->programa.isEmpty()) throw Exception(QStringLiteral("programa não encontrado"));
    // A profile of the run's own, so a desktop session of the program does not take the work.
    p_->perfil = PrivateTempSubdirectory(QStringLiteral("perfil_office"));
    p_->iniciado = true;
    return true;
  } catch (const std::exception&) {
    Application->MessageBox(QStringLiteral("Não foi possível iniciar o OpenOffice.\r\nVerifique se este software está instalado!"),
                            kAdvertencia, MB_OK | MB_ICONWARNING);
    return false;
  }
}

QString TF_ImprimeDocumento::pastaDasCopias() const { return DiretorioTemp; }

void TF_ImprimeDocumento::AbreModeloOpenOffice(TObject* Sender, int Id) {
  if (!IniciaOpenOffice()) return;
  try {
    LiberaConsultas(Id);
    CriaConsultas(QStringLiteral("D"), Id);
    AtribuiParametros(QStringLiteral("D"), Id);
    // The stored name only, made valid: a folder in it does not move the file elsewhere.
    const QString nome = NomeArquivoValido(QFileInfo(Q_Reports->FieldByName(QStringLiteral("NOME_ARQUIVO"))->AsString()).fileName());
    if (nome.isEmpty()) throw Exception(QStringLiteral("modelo sem nome de arquivo"));
    QString arquivo = pastaDasCopias() + nome;
    {
      QFile f(arquivo);
      const QByteArray bytes = imprimedoc::BytesDo(Q_Reports->FieldByName(QStringLiteral("MODELO")));
      if (bytes.isEmpty() || !f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw Exception(QStringLiteral("não foi possível gravar ") + arquivo);
    }
    const QString ext = QFileInfo(arquivo).suffix().toLower();
    if (ext == QLatin1String("doc") || ext == QLatin1String("rtf")) {
      // Older formats are filled as the program's own format.
      arquivo = ConvertWithOffice(p_->programa, arquivo, QStringLiteral("odt"), pastaDasCopias(), p_->perfil,
                                  kLimiteConversaoMs);
      if (arquivo.isEmpty()) throw Exception(QStringLiteral("conversão do modelo falhou"));
    }
    MesclaDocumento(arquivo, QStringLiteral("OPENOFFICE"), Sender, Id);
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception&) {
    DocOpenOffice.clear();
    SemAcesso();
  }
}

void TF_ImprimeDocumento::MesclaDocumento(const QString& Arquivo, const QString&, TObject* Sender, int Id) {
  const OfficeTemplate modelo(Arquivo, OfficeKindOf(Arquivo));
  DocOpenOffice.clear();
  std::vector<imprimedoc::Comando> principais;
  for (const imprimedoc::Comando& c : imprimedoc::Comandos(Id))
    if (c.master.isEmpty()) principais.push_back(c);
  int k = -1;
  if (principais.empty()) {
    const QString copia = NovaCopiaOpenOffice(Arquivo, 0, Sender);
    modelo.Write(copia, {});
    DocOpenOffice << copia;
    return;
  }
  // The copies of every main statement follow one another.
  for (const imprimedoc::Comando& c : principais) {
    TQuery* q = Consulta(QStringLiteral("RBqry_") + c.nome);
    if (!q) continue;
    if (!q->Active()) q->Open();
    for (q->First(); !q->Eof(); q->Next()) {
      ++k;
      const QString copia = NovaCopiaOpenOffice(Arquivo, k, Sender);
      OfficeValues valores;
      for (int i = 0; i < q->FieldCount(); ++i) {
        TField* f = q->Fields().Fields(i);
        valores.insert(f->FieldName().toUpper(), f->AsString());
      }
      modelo.Write(copia, valores);
      DocOpenOffice << copia;
    }
  }
}

QString TF_ImprimeDocumento::NovaCopiaOpenOffice(const QString& Arquivo, int Indice, TObject*) {
  const QString copia = CaminhoCopia(Arquivo, Indice);
  QFile::remove(copia);  // the previous run's copy gives way
  return copia;
}

namespace {

// Each copy as PDF beside it; empty when one fails.
QStringList ComoPdf(const QStringList& copias, const QString& programa, const QString& perfil) {
  QStringList pdfs;
  for (const QString& c : copias) {
    const QString pdf = ConvertWithOffice(programa, c, QStringLiteral("pdf"), QFileInfo(c).absolutePath(), perfil,
                                          kLimiteConversaoMs);
    if (pdf.isEmpty()) return {};
    pdfs << pdf;
  }
  return pdfs;
}

}  // namespace

void TF_ImprimeDocumento::VisualizaEditor(TObject* Sender, int Id) {
  if (DetectaEditor() != QLatin1String("OPENOFFICE")) {
    SemEditor();
    return;
  }
  AbreModeloOpenOffice(Sender, Id);
  if (DocOpenOffice.isEmpty()) return;
  const QStringList pdfs = ComoPdf(DocOpenOffice, p_->programa, p_->perfil);
  if (pdfs.isEmpty()) {
    SemAcesso();
    return;
  }
  TStringList lista;
  for (const QString& p : pdfs) lista.Add(p);
  UltimoPdf = JuntaPDFs(lista, QFileInfo(DocOpenOffice.front()).completeBaseName() + QStringLiteral("_documentos.pdf"));
  AbreArquivo(UltimoPdf);
  Application->MessageBox(QStringLiteral("Processo Concluído!"), kAviso, MB_OK | MB_ICONINFORMATION);
}

void TF_ImprimeDocumento::ImprimeEditor(TObject* Sender, int Id) {
  if (DetectaEditor() != QLatin1String("OPENOFFICE")) {
    SemEditor();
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
  const QStringList pdfs = ComoPdf(DocOpenOffice, p_->programa, p_->perfil);
  if (pdfs.isEmpty()) {
    SemAcesso();
    return;
  }
  if (Sender != B_Imprime) {
    // Not from the print button the copies are also shown, as the word processor's windows were.
    TStringList lista;
    for (const QString& p : pdfs) lista.Add(p);
    UltimoPdf = JuntaPDFs(lista, QFileInfo(DocOpenOffice.front()).completeBaseName() + QStringLiteral("_documentos.pdf"));
    AbreArquivo(UltimoPdf);
  }
  if (!PrintDialog1->Execute()) return;
  QPrinter& impressora = PrintDialog1->Printer();
  const QString fila = impressora.printerName();
  const int copias = impressora.copyCount() > 0 ? impressora.copyCount() : 1;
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
        Aguardar(500);
        esperado += 500;
        Application->ProcessMessages();
      } while (TrabalhosImpressora() >= 1 && esperado < qint64(espera) * 1000);
    } catch (const EAbort&) {
      throw;
    } catch (const std::exception&) {
    }
  }
  Application->MessageBox(QStringLiteral("Processo Concluído!"), kAviso, MB_OK | MB_ICONINFORMATION);
}

int TF_ImprimeDocumento::TrabalhosImpressora() {
  try {
    return PrintQueueJobs(PrintDialog1->Printer().printerName());
  } catch (...) {
    return 0;
  }
}

void TF_ImprimeDocumento::FechaEditor() {
  // Conversions end within their time limit, so only their profile is left to remove; the
  // copies stay for the user.
  DocOpenOffice.clear();
  if (!p_->perfil.isEmpty()) QDir(p_->perfil).removeRecursively();
  p_->perfil.clear();
  p_->iniciado = false;
}
