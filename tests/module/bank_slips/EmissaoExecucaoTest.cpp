// The issuing run as the e-document managers drive it: create the form, list the invoices or
// titles, call GerenciarGeracaoBoleto, release.
#include <QFile>
#include <QFileInfo>
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-page.h>

#include "module/bank_slips/emissao/GerenciadoresEdoc.h"
#include "module/bank_slips/emissao/U_EdocImpressaoBoleto.h"
#include "module/bank_slips/gbCobranca.h"
#include "module/entry/test_entry_support.h"
#include "platform/files/Folders.h"
#include "platform/files/Shell.h"
#include "platform/rtl/SysUtils.h"

namespace {

QString TextoPdf(const QString& caminho) {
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

class EmissaoExecucao : public entrytest::ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    FillDemo();
    Sync();
    Application->SetModalRunner(&modals);
    antes = SetShellRunner([this](const QString& programa, const QStringList& args) {
      shell << programa + " " + QFileInfo(args.last()).fileName();
      ultimoArquivo = args.last();
      return true;
    });
    form = std::make_unique<TF_eDocImpressaoBoleto>();
    form->SolicitaLocationPix = [this](TgbTitulo& t) {
      pedidosPix << t.EmissaoQrCode.ClientSecret;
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
    SetLeituraEdoc(nullptr);
    SetLeituraEdocNativo(nullptr);
    db->setFaultHook(nullptr);
    ModuleTest::TearDown();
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

  std::unique_ptr<TF_eDocImpressaoBoleto> form;
  ShellRunner antes;
  QStringList shell;
  QString ultimoArquivo;
  QStringList pedidosPix;
  bool pixResponde = true;
};

TEST_F(EmissaoExecucao, ManagersRunOverTheDemoInvoices) {
  Lista(9, {1, 2});
  EXPECT_TRUE(form->GerenciarGeracaoBoleto(opVisualizar, false, false, false));
  for (const auto& c : Caixas()) ADD_FAILURE() << c.toStdString();
  EXPECT_EQ(shell.join(","), "xdg-open Merge.pdf");
  const QString texto = TextoPdf(ultimoArquivo);
  for (int t : {2, 3, 4, 5, 6, 7, 8}) {
    const std::string linha = Texto("SELECT LINHA_DIGITAVEL_BOLETO FROM TAVRO_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = " + std::to_string(t));
    EXPECT_NE(linha, "NULL") << t;
    EXPECT_EQ(Texto("SELECT COUNT(*) FROM TAVRO_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER = " + std::to_string(t)), "1") << t;
  }
  std::cout << texto.left(3000).toStdString() << std::endl;
}

}  // namespace
