/*
 * Turns a table row into a slip, runs it through one bank's rules and compares the answers with
 * the row. Confere walks the rows and calls Responde for each; Responde builds a new slip with
 * Titulo and asks for the check digit, the free field and the printed texts. No slip is shared
 * between rows, so their order in a table does not matter.
 */
#include "gbFixture.h"

#include <gtest/gtest.h>

#include "module/bank_slips/gbBancos.h"

namespace gbteste {

std::unique_ptr<TgbTitulo> Titulo(const QString& banco, const Entrada& e) {
  // Done on each call and before a bank code is set, so a test needs no set-up of its own.
  RegistraClassesBancos();
  auto t = std::make_unique<TgbTitulo>();
  TgbContaBancaria& cb = t->Cedente.ContaBancaria;
  cb.Banco.SetCodigo(banco);
  cb.CodigoAgencia = e.ag;
  cb.DigitoAgencia = e.dvag;
  cb.PostoAgencia = e.posto;
  cb.NumeroConta = e.conta;
  cb.DigitoConta = e.dvconta;
  cb.TipoConta = e.tipoconta;
  cb.TipoContrato = e.tipocontrato;
  cb.NumeroContrato = e.contrato;
  cb.DigitoContrato = e.dvcontrato;
  cb.BancoCorrespondente = e.corr;
  cb.CodigoAgenciaCorrespondente = e.agcorr;
  cb.UsoBanco = e.uso;
  cb.ImprimirDigitoBoleto = e.imprimirDigito;
  cb.NossoNumeroRegraPadrao = e.regraPadrao;
  t->Cedente.CodigoCedente = e.ced;
  t->Cedente.DigitoCodigoCedente = e.dvced;
  t->Cedente.CodigoConvenio = e.conv;
  t->Cedente.CodigoEmpresaBanco = e.emp;
  t->Cedente.Cedente7posicoes = e.ced7;
  t->Carteira = e.cart;
  t->NossoNumero = e.nosso;
  t->Parcela = e.parcela;
  t->DataJuliana = e.juliana;
  t->DataVencimento = e.venc;
  t->EspecieDocumento = e.especie;
  t->CobrancaRegistrada = e.cobrancaRegistrada;
  t->TipoImpressaoBoleto = e.tipoImpressao;
  return t;
}

Esperado Responde(const QString& banco, const Entrada& e) {
  const auto t = Titulo(banco, e);
  // The first two members start empty because they are assigned below; the other five go to
  // FormatarBoleto by reference and keep their mark if left untouched.
  Esperado r{QString(), QString(), "AG0", "NN0", "CA0", "ES0", "US0"};
  r.dv = t->CalcularDigitoNossoNumero();
  r.livre = ChamaBanco<TOpTitulo>(banco, banco, "GetCampoLivreCodigoBarra", "sem classe %1",
                                  "sem operação %1", *t);
  ChamaBanco<TOpFormatarBoleto>(banco, banco, "FormatarBoleto", "sem classe %1", "sem operação %1",
                                *t, r.ag, r.nosso, r.cart, r.especie, r.uso);
  return r;
}

void Confere(const QString& banco, std::initializer_list<Caso> casos) {
  int linha = 0;
  for (const Caso& c : casos) {
    ++linha;
    // Rows count from 1, so a failure in the third row of a table reads "linha 3".
    SCOPED_TRACE(QStringLiteral("banco %1, linha %2").arg(banco).arg(linha).toStdString());
    const Esperado r = Responde(banco, c.in);
    // EXPECT rather than ASSERT: one wrong field still lets the other fields and the following
    // rows be reported.
    EXPECT_EQ(r.dv, c.out.dv);
    EXPECT_EQ(r.livre, c.out.livre);
    EXPECT_EQ(r.livre.size(), 25);
    EXPECT_EQ(r.ag, c.out.ag);
    EXPECT_EQ(r.nosso, c.out.nosso);
    EXPECT_EQ(r.cart, c.out.cart);
    EXPECT_EQ(r.especie, c.out.especie);
    EXPECT_EQ(r.uso, c.out.uso);
  }
}

}  // namespace gbteste
