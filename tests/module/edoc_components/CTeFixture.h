#pragma once
// The CT-e tests' fixture: the components company's CT-e reached as the suite reaches them,
// from the CT-e screen (key 15, the factory, gerenciarCTe) or from the shipping-list entry
// (key 14, gerenciarRomaneio), against the fake authority, the SMTP peer and, when a test
// starts one, the insurer's fake.
#include <QComboBox>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FakeSmtp.h"
#include "module/edoc_components/NativoFixture.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace ctetest {

using ui::testing::ModalScript;

// The demo company's own CNPJ: the authority compares the document's CNPJ with the certificate's.
inline const fakesefaz::Pki& PkiCTe() {
  static QTemporaryDir dir;
  static const fakesefaz::Pki p = fakesefaz::GerarPki(dir.path(), QStringLiteral("69260154000119"), QStringLiteral("cte-A1#3"));
  return p;
}
// The mail server's chain, of a CA that is not the authority's.
inline const fakesefaz::Pki& PkiSmtpCTe() {
  static QTemporaryDir dir;
  static const fakesefaz::Pki p = fakesefaz::GerarPki(dir.path(), QStringLiteral("69260154000119"), QStringLiteral("smtp-cte"));
  return p;
}

class CTeNativoTest : public nativotest::NativoBase {
protected:
  std::unique_ptr<fakesmtp::Servidor> smtp;

  const fakesefaz::Pki& Certificados() const override { return PkiCTe(); }
  void SetUp() override {
    PkiSmtpCTe();  // made before the fixture points the temporary folder at its own
    NativoBase::SetUp();
    smtp = std::make_unique<fakesmtp::Servidor>(PkiSmtpCTe().servidorCert.toStdString(),
                                                PkiSmtpCTe().servidorChave.toStdString());
    cadeiaEmail = PkiSmtpCTe().ca;
    Configuracao(2);
    smtp->Credenciais("nfe@componentes.demo.com.br", "demo-smtp");
    Exec("update tavro_nfe.parametros set porta_smtp = " + std::to_string(smtp->Porta()) + " where codigo_empresa = 2");
    Exec("delete from tavro.clausula_in where chave = 15");
    // No insurer answers unless a test starts one.
    Exec("update tavro_mat.integracao_api set url = 'http://127.0.0.1:1' where nome = 'AVERBACAO SEGURO ATM'");
  }
  void TearDown() override {
    NativoBase::TearDown();
    smtp.reset();
  }
  // e&Doc from the CT-e browse's entry: the CT-e added to clause 15, the factory for company 2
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
  // The shipping-list entry on `romaneio`, as the suite's screen opens it.
  void Romaneio(int romaneio, std::function<void(TF_eDoc_Nativo&)> passo) {
    Exec("delete from tavro.clausula_in where chave = 14");
    Exec("insert into tavro.clausula_in (chave, numero) values (14, " + std::to_string(romaneio) + ")");
    bool aberto = false;
    ModalScript::push("F_eDoc_Nativo", [&aberto, passo](TForm& form) {
      aberto = true;
      passo(static_cast<TF_eDoc_Nativo&>(form));
      return mrOk;
    });
    CriarGerenciadorEdoc(0, 2)->gerenciarRomaneio();
    QCoreApplication::processEvents();
    EXPECT_TRUE(aberto);
  }
  // The mode box as a user picks an entry (the close-up).
  static void Modo(TF_eDoc_Nativo& f, const QString& entrada) {
    auto* combo = qobject_cast<QComboBox*>(f.comboModo->Widget());
    const int i = f.comboModo->Items()->IndexOf(entrada);
    ASSERT_GE(i, 0) << entrada.toStdString();
    combo->setCurrentIndex(i);
    emit combo->activated(i);
  }
  QString Texto(const std::string& sql) {
    const sqlengine::Value v = Scalar(sql);
    return v.isNull() ? QString() : QString::fromStdString(v.asText());
  }
  QString Cte(int id, const std::string& coluna) {
    return Texto("select " + coluna + " from tavro_fis.cte where id_cte = " + std::to_string(id));
  }
  QString Chave(int id) { return Texto("select chave_acesso_cte from tavro_fis.v_cte where id_cte = " + std::to_string(id)); }
  int Chamadas(const std::string& servico) const {
    int n = 0;
    for (const auto& c : sefaz->Chamadas()) n += c.servico == servico;
    return n;
  }
  static QStringList Log(TF_eDoc_Nativo& f) { return f.RichProgresso->Lines()->ToQStringList(); }
  // The colour of the log's line `texto` (clNone when it is not there).
  static TColor Cor(TF_eDoc_Nativo& f, const QString& texto) {
    const int i = int(Log(f).indexOf(texto));
    return i < 0 ? clNone : f.RichProgresso->LineColor(i);
  }
};

}  // namespace ctetest
