#pragma once
// The document-model printer over the demo: the office program, the viewer, the print queue
// and its job count replaced by recording fakes (the real office program where a test asks).
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "module/framework/U_PesquisaGlobal5.h"
#include "module/printing/U_ImprimeDocumento.h"
#include "module/printing/U_PrintingExports.h"
#include "module/printing/expedicao_fixture.h"
#include "platform/data/DBTables.h"
#include "platform/files/Folders.h"
#include "platform/files/Office.h"
#include "platform/files/Shell.h"
#include "platform/files/Zip.h"
#include "platform/report/Printers.h"
#include "platform/ui/StdCtrls.h"

namespace imprimedoctest {

struct Chamada {
  QString programa;
  QStringList argumentos;
};

// The office program, the viewer, the print queue and its job count, the print dialog and the
// report printer replaced by recording fakes, in a temporary folder of the test's own.
struct FakesOffice {
  void InstalaFakes() {
    // A temporary folder of the test's own: copies and profiles of tests run side by side
    // do not meet.
    tmpAnterior = qgetenv("TMPDIR");
    qputenv("TMPDIR", tmp.path().toLocal8Bit());
    SetOfficeRunner([this](const QString& programa, const QStringList& args, int) {
      office.push_back({programa, args});
      if (args.contains(QStringLiteral("--version"))) return officeResponde;
      const int i = args.indexOf(QStringLiteral("--convert-to"));
      if (i < 0 || falhaConversao) return false;
      const QString formato = args[i + 1];
      const QString pasta = args[args.indexOf(QStringLiteral("--outdir")) + 1];
      const QFileInfo entrada(args.back());
      const QString saida = QDir(pasta).filePath(entrada.completeBaseName() + u'.' + formato);
      // A page holding the copy's text, as the program would print it.
      QPdfWriter pdf(saida);
      QPainter p(&pdf);
      p.drawText(QRect(0, 0, 9000, 9000), Qt::TextWordWrap, TextoDaCopia(entrada.absoluteFilePath()));
      return true;
    });
    SetShellRunner([this](const QString& programa, const QStringList& args) {
      abertos.push_back({programa, args});
      return true;
    });
    SetWaitingRunner([this](const QString& programa, const QStringList& args, const std::function<bool()>&) {
      impressos.push_back({programa, args});
      return true;
    });
    SetQueueCounter([this](const QString& fila) {
      filasConsultadas << fila;
      if (trabalhos.empty()) return trabalhoFixo;
      const int n = trabalhos.front();
      trabalhos.erase(trabalhos.begin());
      return n;
    });
    TPrintDialog::SetRunner([this](QPrinter& impressora) {
      ++dialogos;
      if (!fila.isEmpty()) impressora.setPrinterName(fila);
      filaEfetiva = impressora.printerName();  // empty where the machine has no such queue
      impressora.setCopyCount(copias);
      return imprimeDialogo;
    });
    rpt::SetPrintSink([this](const rpt::Document& doc, const QString& impressora, int n, QString*) {
      paginasImpressas += doc.PageCount();
      impressoraUsada = impressora;
      documentosImpressos.push_back(doc);
      copiasImpressas.push_back(n);
      return true;
    });
  }
  void RemoveFakes() {
    SetOfficeRunner(nullptr);
    SetShellRunner(nullptr);
    SetWaitingRunner(nullptr);
    SetQueueCounter(nullptr);
    TPrintDialog::SetRunner(nullptr);
    rpt::SetPrintSink(nullptr);
    if (tmpAnterior.isEmpty()) qunsetenv("TMPDIR");
    else qputenv("TMPDIR", tmpAnterior);
  }

  // The text parts of a filled copy, tags removed.
  static QString TextoDaCopia(const QString& caminho) {
    QString texto;
    for (const char* parte : {"content.xml", "styles.xml", "word/document.xml", "word/header1.xml"}) {
      try {
        texto += QString::fromUtf8(ReadZipEntry(caminho, QLatin1String(parte))) + u' ';
      } catch (...) {
      }
    }
    texto.replace(QRegularExpression(QStringLiteral("<[^>]*>")), QStringLiteral(" "));
    texto.replace(QStringLiteral("&lt;"), QStringLiteral("<")).replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    texto.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return texto.simplified();
  }
  static QString TextoDoPdf(const QString& caminho) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {caminho, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
  }

  QTemporaryDir tmp;
  QByteArray tmpAnterior;
  std::vector<Chamada> office, abertos, impressos;
  bool officeResponde = true;
  bool falhaConversao = false;
  std::vector<int> trabalhos;
  int trabalhoFixo = 0;
  QStringList filasConsultadas;
  QString fila = QStringLiteral("Expedicao");
  QString filaEfetiva;
  // What lp gets before the file: the chosen queue (when the machine has it) and the copies.
  QStringList ArgumentosLp(int n) const {
    QStringList a;
    if (!filaEfetiva.isEmpty()) a << QStringLiteral("-d") << filaEfetiva;
    return a << QStringLiteral("-n") << QString::number(n) << QStringLiteral("--");
  }
  int copias = 1;
  bool imprimeDialogo = true;
  int dialogos = 0;
  int paginasImpressas = 0;
  QString impressoraUsada;
  std::vector<rpt::Document> documentosImpressos;
  std::vector<int> copiasImpressas;
};

class ImprimeDocumentoTest : public expedicaotest::ExpedicaoTest, public FakesOffice {
protected:
  void SetUp() override {
    ExpedicaoTest::SetUp();
    InstalaFakes();
    // Any executable stands for the office program: the runner below answers for it.
    Exec("update tavro.config_tavro set programa_office = '/bin/sh'");
  }
  void TearDown() override {
    delete F_ImprimeDocumento;
    RemoveFakes();
    ExpedicaoTest::TearDown();
  }

  TF_ImprimeDocumento& Abre() {
    Ex_F_ImprimeDocumento(nullptr, false);
    EXPECT_NE(F_ImprimeDocumento, nullptr);
    return *F_ImprimeDocumento;
  }
  // The model number typed and the box left with Tab, as the user does.
  void Digita(TF_ImprimeDocumento& f, const QString& numero) {
    f.edtDocumento->SetFocus();
    f.edtDocumento->SetText(QString());
    ui::testing::typeInto(*f.edtDocumento, numero);
    ui::testing::pressKey(*f.edtDocumento, Qt::Key_Tab);
  }
  // The search dialog answered with the row whose first column is `valor`; its statement and
  // binds are kept.
  void EscolheNaPesquisa(const Variant& valor) {
    ui::testing::ModalScript::push("F_PesquisaGlobal5", [this, valor](TForm& form) {
      auto& p = static_cast<TF_PesquisaGlobal5&>(form);
      pesquisaSql = p.Query->SQL().Text();
      pesquisaBinds.clear();
      for (const TParam& par : p.Query->Params()) pesquisaBinds << par.Name() + u'=' + par.AsString();
      if (valor.IsNull()) return mrCancel;
      const QString campo = p.Query->Fields().Fields(0)->FieldName();
      EXPECT_TRUE(p.Query->Locate(campo, valor)) << valor.AsString().toStdString();
      return mrOk;
    });
  }

  QString pesquisaSql;
  QStringList pesquisaBinds;
};

}  // namespace imprimedoctest
