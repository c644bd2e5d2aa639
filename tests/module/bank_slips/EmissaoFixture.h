#pragma once
// The slip form as the e-document managers drive it, over the demo installation: a private
// temporary folder, the shell, the printer and the PIX service recorded.
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <map>
#include <memory>
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-page.h>
#include <vector>

#include "module/bank_slips/emissao/GerenciadoresEdoc.h"
#include "module/bank_slips/emissao/U_EdocImpressaoBoleto.h"
#include "platform/data/DBTables.h"
#include "module/bank_slips/gbCobranca.h"
#include "module/entry/test_entry_support.h"
#include "module/framework/U_Preview.h"
#include "platform/files/Shell.h"
#include "platform/report/Layout.h"
#include "platform/report/Printers.h"
#include "platform/rtl/SysUtils.h"

#include "support/QStringPrint.h"

namespace emissaotest {

// The refusal of an altered approved setup, and the warning of an account still in approval.
inline const QString kRecusa =
    QString::fromUtf8("Chave inválida! Não é possível gerar o boleto porque a parametrização homologada foi alterada!");
inline const QString kEmHomologacao = QString::fromUtf8("ATENÇÃO! Conta Corrente em Homologação!");

inline QString TextoPdf(const QString& caminho) {
  std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(caminho.toStdString()));
  if (!doc) return {};
  QString texto;
  for (int i = 0; i < doc->pages(); ++i) {
    std::unique_ptr<poppler::page> p(doc->create_page(i));
    const auto bytes = p->text().to_utf8();
    texto += QString::fromUtf8(bytes.data(), int(bytes.size())) + "\n";
  }
  return texto;
}

// The texts of a laid-out page, in print order.
inline QStringList TextosPagina(const rpt::Document& d, int pagina) {
  QStringList r;
  for (const rpt::Item& it : d.pages.at(size_t(pagina)).items)
    if (!it.text.isEmpty()) r << it.text;
  return r;
}

class EmissaoExecucao : public entrytest::ModuleTest {
 protected:
  void SetUp() override {
    // The run writes fixed names (Merge.pdf, the stored slips) in the temporary folder: tests
    // running side by side must not read each other's files.
    ASSERT_TRUE(temporaria.isValid());
    antigaTmp = qEnvironmentVariable("TMPDIR");
    qputenv("TMPDIR", temporaria.path().toLocal8Bit());
    ModuleTest::SetUp();
    FillDemo();
    Sync();
    Application->SetModalRunner(&modalsComPreview);
    antigaImpressao = rpt::SetPrintSink([this](const rpt::Document& d, const QString&, int, QString*) {
      impressos.push_back(d);
      return true;
    });
    antes = SetShellRunner([this](const QString& programa, const QStringList& args) {
      shell << programa + " " + QFileInfo(args.last()).fileName();
      ultimoArquivo = args.last();
      return true;
    });
    NovoForm();
  }
  // A fresh demo installation for the next case of a table: the run's draw commits, so a
  // transaction cannot keep the cases apart.
  void Reinicia() {
    TearDown();
    SetUp();
  }
  // A form reads the charging methods when it is created.
  void NovoForm() {
    form = std::make_unique<TF_eDocImpressaoBoleto>();
    form->SolicitaLocationPix = [this](TgbTitulo& t) {
      pedidosPix << t.EmissaoQrCode.ClientSecret;
      if (pixFalha) throw Exception(QStringLiteral("O PSP não respondeu."));
      if (pixResponde) {
        t.QRCodePix.QrCode = "00020126580014br.gov.bcb.pix0136demo";
        t.QRCodePix.idLocation = "77";
        t.QRCodePix.Location = "pix.demo/77";
        t.QRCodePix.IdTX = "TX77";
      }
    };
  }
  void TearDown() override {
    form.reset();
    SetShellRunner(antes);
    rpt::SetPrintSink(antigaImpressao);
    SetLeituraEdoc(nullptr);
    SetLeituraEdocNativo(nullptr);
    db->setFaultHook(nullptr);
    ModuleTest::TearDown();
    if (antigaTmp.isEmpty()) qunsetenv("TMPDIR");
    else qputenv("TMPDIR", antigaTmp.toLocal8Bit());
  }
  void Lista(int chave, std::initializer_list<int> chaves) {
    Exec("DELETE FROM TAVRO.CLAUSULA_IN");
    for (int k : chaves)
      Exec("INSERT INTO TAVRO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (" + std::to_string(chave) + ", " + std::to_string(k) + ")");
  }
  std::string Texto(const std::string& sql) {
    const auto v = Scalar(sql);
    return v.isNull() ? "NULL" : v.asText();
  }
  std::vector<QString> Caixas() const {
    std::vector<QString> r;
    for (const auto& b : boxes.shown) r.push_back(b.text);
    return r;
  }

  // Forms run modally are recorded; a preview also keeps its pages, except the return voucher
  // the manager's "Documentos" shows after the slips for a customer with an unused one (the
  // demo's customer 1 has one): not a slip report.
  struct ModaisComPreview : IModalRunner {
    explicit ModaisComPreview(entrytest::ModalRecorder* r) : registro(r) {}
    entrytest::ModalRecorder* registro;
    std::vector<rpt::Document> previas;
    // Acts on a form by its name while it is shown (the manager a road opens).
    std::map<QString, std::function<void(TForm&)>> passos;
    bool NextStep(TForm& form, TModalResult& result) override {
      if (const auto it = passos.find(form.Name()); it != passos.end()) {
        auto passo = it->second;
        passos.erase(it);
        passo(form);
      }
      if (auto* p = dynamic_cast<TF_Preview*>(&form); p && p->ppViewer1) {
        p->ppViewer1->RenderPages();
        if (p->ppViewer1->Document() && p->ppViewer1->Document()->title != QStringLiteral("Vale Devolução"))
          previas.push_back(*p->ppViewer1->Document());
      }
      return registro->NextStep(form, result);
    }
  };
  ModaisComPreview modalsComPreview{&modals};
  std::vector<rpt::Document> impressos;
  rpt::PrintSink antigaImpressao;
  QTemporaryDir temporaria;
  QString antigaTmp;
  std::unique_ptr<TF_eDocImpressaoBoleto> form;
  ShellRunner antes;
  QStringList shell;
  QString ultimoArquivo;
  QStringList pedidosPix;
  bool pixResponde = true;  // false: a blank code
  bool pixFalha = false;     // the PSP fails
};


}  // namespace emissaotest
