// The range notice as the user sees it.
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

#include "module/bank_slips/emissao/FaixaNossoNumero.h"
#include "module/bank_slips/emissao/U_MensagemNossoNumero.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

// The last number 995 makes 996 the next one, with 4 left before 1000. That is below the margin of
// 10, so the form receives the real warning text for an account.
TEST(EmissaoTelas, RangeNoticeRendersItsTexts) {
  TFaixaNossoNumero f;
  f.TipoNumeracao = "C";
  f.NumeroBoleto = 995;
  f.NossoNumeroFim = 1000;
  f.FlagMensagem = 1;
  f.QuantidadeRestaMsg = 10;
  f.NomeBanco = QString::fromUtf8("Itaú Unibanco");
  f.NomeConta = QString::fromUtf8("4321-0(Cobrança)");
  TF_MensagemNossoNumero form;
  form.SetMensagem(AvaliaFaixaNossoNumero(f).Mensagem);
  EXPECT_EQ(form.Caption(), QString::fromUtf8("Limite da Faixa de Nosso Número atingido ..."));
  EXPECT_EQ(form.B_Sair->Caption(), "&Ok");
  EXPECT_TRUE(form.Label1->Caption().endsWith(
      QString::fromUtf8("e desmarque a opção de \"Exibir aviso de término da faixa\".")));
  form.Show();
  // Written beside the test program, where it can be opened after the run. Loading it again proves
  // that the file is a readable image and not merely present.
  const QString png = QDir(QCoreApplication::applicationDirPath()).filePath("mensagem_nosso_numero.png");
  ASSERT_TRUE(GrabToPng(form, png));
  EXPECT_FALSE(QImage(png).isNull());
}
