// The components company's CT-e as a user reaches them, from e&Doc's factory: the CT-e tab
// with the service status of the CT-e servers, "Envia" to authorised with its cteProc against
// the fake authority, the refusals, and "Resolve" of one left in processing.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module/edoc_components/NativoFixture.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/vendor/Componentes.h"

namespace {

using ui::testing::ModalScript;

// The demo company's own CNPJ: the authority compares the document's CNPJ with the certificate's.
const fakesefaz::Pki& PkiCTe() {
  static QTemporaryDir dir;
  static const fakesefaz::Pki p = fakesefaz::GerarPki(dir.path(), QStringLiteral("69260154000119"), QStringLiteral("cte-A1#3"));
  return p;
}

class CTeNativoTest : public nativotest::NativoBase {
protected:
  const fakesefaz::Pki& Certificados() const override { return PkiCTe(); }
  void SetUp() override {
    NativoBase::SetUp();
    Exec("delete from tavro.clausula_in where chave = 15");
  }
  // e&Doc from the CT-e browse's entry: the typed CT-e in clause 15, the factory for company 2
  // and gerenciarCTe.
  void GerenciaCTe(const std::vector<int>& ids, std::function<void(TF_eDoc_Nativo&)> passo) {
    for (int id : ids) Exec("insert into tavro.clausula_in (chave, numero) values (15, " + std::to_string(id) + ")");
    bool mostrado = false;
    ModalScript::push("F_eDoc_Nativo", [&](TForm& f) {
      mostrado = true;
      passo(static_cast<TF_eDoc_Nativo&>(f));
      return mrOk;
    });
    IImplementsEdoc* g = CriarGerenciadorEdoc(0, 2);
    g->fncSetIdentificador("Ex_F_CTe");
    g->gerenciarCTe();
    QCoreApplication::processEvents();
    EXPECT_TRUE(mostrado);
  }
  QString Texto(const std::string& sql) {
    const sqlengine::Value v = Scalar(sql);
    return v.isNull() ? QString() : QString::fromStdString(v.asText());
  }
  int Chamadas(const std::string& servico) const {
    int n = 0;
    for (const auto& c : sefaz->Chamadas()) n += c.servico == servico;
    return n;
  }
  QStringList Log(TF_eDoc_Nativo& f) { return f.RichProgresso->Lines()->ToQStringList(); }
};

TEST_F(CTeNativoTest, TheCTeTabReadsTheStatusOfTheCTeServers) {
  sefaz->Roteiro("CTeStatusServicoV4", {"107"});
  GerenciaCTe({731001}, [&](TF_eDoc_Nativo& f) {
    EXPECT_TRUE(f.TabSheetCTe->TabVisible());
    EXPECT_EQ(f.lblSefaz->Caption(), "Serviço em operação");
    EXPECT_EQ(f.lblAmbiente->Caption(), "Homologação");
    EXPECT_EQ(f.selecionarCTe()->RecordCount(), 1);
  });
  EXPECT_GE(Chamadas("CTeStatusServicoV4"), 1);
}

TEST_F(CTeNativoTest, EnviaAuthorisesTheCTeWithItsXml) {
  GerenciaCTe({731001}, [&](TF_eDoc_Nativo& f) {
    f.btnEnvia->Click();
    for (const QString& l : Log(f)) std::printf("LOG %s\n", qPrintable(l));
  });
  std::printf("SIT %s PROT %s CHAVE %s\n", qPrintable(Texto("select situacao from tavro_fis.cte where id_cte = 731001")),
              qPrintable(Texto("select numero_protocolo from tavro_fis.cte where id_cte = 731001")),
              qPrintable(Texto("select chave_acesso from tavro_fis.cte where id_cte = 731001")));
  EXPECT_EQ(Texto("select situacao from tavro_fis.cte where id_cte = 731001"), "A");
}

}  // namespace
