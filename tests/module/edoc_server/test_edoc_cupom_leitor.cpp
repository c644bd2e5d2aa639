// The readers of the coupon's answers as tables: the words and motives to a state letter, the
// "NULL" rule, the accented motive that does not match; the status answer's markers; the
// cancellation, voiding and XML readers; the accent stripping.
#include <gtest/gtest.h>

#include "module/edoc_control/U_ReplaceCaracteres.h"
#include "module/edoc_server/U_eDoc.h"
#include "module/edoc_control/U_eDocCupomLeitor.h"
#include "module/framework/U_RetornoEdoc.h"
#include "platform/rtl/SysUtils.h"

namespace {

using namespace edoc::cupom;

// Each row pairs an answer's word and motive with the exact text letraSituacaoNFCe must return.
// The motive can override the word: REJEITADA gives D with "Rejeicao: CNPJ invalido" but P with
// "Rejeicao: Consumo Indevido". When no motive text matches, the word decides.
TEST(CupomLeitor, WordsAndMotivesToTheStateLetter) {
  struct Caso {
    const char* palavra;
    const char* motivo;
    // Not only a letter: a word without a mapping comes back unchanged, as RECEBIDA does, and an
    // empty word with an empty motive gives an empty string.
    const char* letra;
  } casos[] = {
      {"AUTORIZADA", "Autorizado o uso da NFC-e", "A"},
      {"autorizada", "", "A"},
      {"CANCELADA", "Cancelamento homologado", "C"},
      {"DENEGADA", "Uso denegado", "G"},
      {"REJEITADA", "Rejeicao: CNPJ invalido", "D"},
      {"INUTILIZADA", "", "D"},
      {"RECEBIDA", "Lote recebido", "RECEBIDA"},
      {"REGISTRADA", "", "REGISTRADA"},
      // The motives that keep the coupon in processing, in their order, whatever the word.
      {"REJEITADA", "Rejeicao: Consumo Indevido", "P"},
      {"REJEITADA", "Existe NFe ja autorizado com essa numeracao", "P"},
      {"RECEBIDA", "Lote em processamento", "P"},
      {"REJEITADA", "Rejeicao: Duplicidade de NF-e", "P"},
      {"", "InvalidContentType", "P"},
      {"", "Operation timed out after 30000 ms", "P"},
      {"REJEITADA", "Nao consta na base de dados da SEFAZ", "P"},
      {"REJEITADA", "NÃO CONSTA NA BASE DE DADOS DA SEFAZ", "P"},
      // Only a to z change case: this accented motive matches none of the texts.
      {"REJEITADA", "Não consta na base de dados da SEFAZ", "D"},
      {"", "Documento enviado", "P"},
      {"", "Nota ENVIADA ao servidor", "P"},
      // "NULL" sets P unless the word gave A, C or G.
      {"REJEITADA", "Motivo NULL", "P"},
      {"AUTORIZADA", "null", "A"},
      {"CANCELADA", "NULL", "C"},
      {"DENEGADA", "NULL", "G"},
      {"", "", ""},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the word and
  // motive in the message tell which row failed.
  for (const Caso& c : casos)
    EXPECT_EQ(letraSituacaoNFCe(QString::fromUtf8(c.palavra), QString::fromUtf8(c.motivo)), QString::fromUtf8(c.letra))
        << c.palavra << " / " << c.motivo;
}

// The reader goes by position alone, so a field added or dropped shifts those after it. Counting
// from zero, 0 is the protocol, 2 the return code, 4 the state word, 8 the authorisation date, 9
// the number and 11 the cancellation protocol; everything from 12 on is the XML.
TEST(CupomLeitor, ConsultationLineByPosition) {
  TRetornoManager r;
  lerLinhaNFCe(QStringLiteral("135|5026011234567800019065001000000101110000101|100|Autorizado|AUTORIZADA|Sim|a@b.com||"
                              "15/01/2026 12:00:00|101|1|777|<nfeProc>|resto</nfeProc>"),
               QStringLiteral("|"), 42, r);
  EXPECT_EQ(r.id_documento, 42);
  EXPECT_EQ(r.protocolo, QStringLiteral("135"));
  EXPECT_EQ(r.digitoChaveAcesso, QStringLiteral("1"));
  EXPECT_EQ(r.codigoRetorno, QStringLiteral("100"));
  // The line carries the word AUTORIZADA; the record holds the letter it maps to, not the word.
  EXPECT_EQ(r.situacao, QStringLiteral("A"));
  EXPECT_EQ(r.eMailEnviado, QStringLiteral("Sim"));
  EXPECT_EQ(r.destinatariosEmail, QStringLiteral("a@b.com"));
  EXPECT_EQ(r.dataAutorizacao, QStringLiteral("15/01/2026 12:00:00"));
  EXPECT_EQ(r.numero_documento, QStringLiteral("101"));
  EXPECT_EQ(r.protocoloCancelamento, QStringLiteral("777"));
  // The rest, delimiters and all, is the XML.
  EXPECT_EQ(r.xmlDestinatario, QStringLiteral("<nfeProc>|resto</nfeProc>"));
  // A short line: what it lacks stays empty; a blank rest is no XML.
  TRetornoManager c;
  // Three fields only, so the line ends at the return code and the state word at position 4 is
  // missing.
  lerLinhaNFCe(QStringLiteral("1|chave|204"), QStringLiteral("|"), 1, c);
  EXPECT_EQ(c.codigoRetorno, QStringLiteral("204"));
  EXPECT_TRUE(c.situacao.isEmpty());
  // Twelve delimiters put the three spaces at position 12, where the XML starts, so this exercises
  // the blank XML case and not a short line.
  lerLinhaNFCe(QStringLiteral("1|k|1|m|A|N|||||||   "), QStringLiteral("|"), 1, c);
  EXPECT_TRUE(c.xmlDestinatario.isEmpty());
  // No delimiter configured: the whole line is the first field, the rest empty.
  lerLinhaNFCe(QStringLiteral("1|k|AUTORIZADA"), QString(), 1, c);
  EXPECT_EQ(c.protocolo, QStringLiteral("1|k|AUTORIZADA"));
  // The record c was already filled by the earlier calls, so this also checks that a key or state
  // from a previous line does not survive a new read.
  EXPECT_TRUE(c.chaveAcesso.isEmpty() && c.situacao.isEmpty());
}

// Acceptance depends on the mode and the answer together: the same REGISTRADA is accepted for
// OFFLINE and refused for Normal, and FS-DA takes code 999 but not 100. FS-DA and FSDA are
// separate modes with different results.
TEST(CupomLeitor, ContingencyAcceptanceByMode) {
  struct Caso {
    const char* modo;
    const char* resposta;
    bool aceite;
    // The state expected at the end of the row, after the acceptance was applied if there was one.
    // OFFLINE turns REGISTRADA into R and FSDA turns RECEBIDA into P, while "Contingencia Offline"
    // leaves the word as read.
    const char* situacao;
    const char* codigo;
  } casos[] = {
      {"FS-DA", "x|k|999|Registrada|REGISTRADA", true, "REGISTRADA", "999"},
      {"FS-DA", "x|k|100|Registrada|REGISTRADA", false, "REGISTRADA", "100"},
      {"DPEC", "DPEC 124 recebido", true, "", "124"},
      {"OFFLINE", "x|k|1|m|REGISTRADA", true, "R", "1"},
      {"FSDA", "x|k|1|m|RECEBIDA", true, "P", "1"},
      {"Contingencia Offline", "x|k|1|m|REGISTRADA", true, "REGISTRADA", "1"},
      {"Normal", "x|k|1|m|REGISTRADA", false, "REGISTRADA", "1"},
  };
  for (const Caso& c : casos) {
    TRetornoManager r;
    // The line is read first because applying the acceptance changes a record that is already
    // filled. The DPEC answer has no delimiter, so reading it leaves the code empty; the 124
    // expected below comes from the later step.
    lerLinhaNFCe(QString::fromLatin1(c.resposta), QStringLiteral("|"), 1, r);
    // The decision is taken from the raw answer and the mode, not from the record just read.
    const bool aceite = aceiteContingenciaNFCe(QString::fromLatin1(c.resposta), QString::fromLatin1(c.modo));
    EXPECT_EQ(aceite, c.aceite) << c.modo;
    if (aceite) {
      aplicarAceiteContingenciaNFCe(r, QString::fromLatin1(c.modo), false);
      EXPECT_EQ(r.descricaoRetorno, QStringLiteral("NFCe emitida em Contingência ") + QString::fromLatin1(c.modo));
      EXPECT_EQ(r.descricaoFormaEmissao, QString::fromLatin1(c.modo));
    }
    // Checked outside the branch on purpose: for a refused row these two values show what the
    // plain read left in the record.
    EXPECT_EQ(r.situacao, QString::fromLatin1(c.situacao)) << c.modo;
    EXPECT_EQ(r.codigoRetorno, QString::fromLatin1(c.codigo)) << c.modo;
  }
}

TEST(CupomLeitor, CancellationVoidingAndXml) {
  const TRetornoManager c = lerRetornoCancelamentoNFCe(QStringLiteral("135999|135|Evento registrado|vinculado"), QStringLiteral("|"));
  EXPECT_EQ(c.protocoloCancelamento, QStringLiteral("135999"));
  EXPECT_EQ(c.codigoRetorno, QStringLiteral("135"));
  // Only the first two delimiters split the answer; a later one stays inside the description.
  EXPECT_EQ(c.descricaoRetorno, QStringLiteral("Evento registrado|vinculado"));
  TRetornoManager i;
  lerRetornoInutilizacaoNFCe(QStringLiteral("135888|102|Inutilizacao homologada"), QStringLiteral("|"), i);
  EXPECT_EQ(i.protocolo, QStringLiteral("135888"));
  EXPECT_EQ(i.codigoRetorno, QStringLiteral("102"));
  struct Caso {
    const char* resposta;
    const char* erro;  // nullptr: accepted
  } casos[] = {{"135888|102|Inutilizacao homologada", "Inutilizacao homologada"},
               {"135888|1020|Inutilizacao homologada", nullptr},
               {"0|241|Rejeicao: numero ja utilizado", "Rejeicao: numero ja utilizado"},
               {"0|241|Rejeição: faixa inválida", "Rejeição: faixa inválida"},
               {"0|241|REJEIÇÃO: faixa inválida", "REJEIÇÃO: faixa inválida"},
               {"EXCEPTION|EspdManNFCeException|Falha", "Falha"},
               {"exception|x|minúsculas", nullptr}};
  for (const Caso& k : casos) {
    try {
      validarRetornoInutilizacaoNFCe(QString::fromUtf8(k.resposta), QStringLiteral("|"));
      // Reached only when nothing was thrown. Without this check, a row that expects an error
      // would pass silently if the answer were accepted.
      EXPECT_EQ(k.erro, nullptr) << k.resposta;
    } catch (const Exception& e) {
      // An unexpected refusal ends the whole test here, before the missing text is compared with
      // the message.
      ASSERT_NE(k.erro, nullptr) << k.resposta;
      EXPECT_EQ(e.Message(), QString::fromUtf8(k.erro));
    }
  }
  EXPECT_EQ(removerCDataXML(QStringLiteral("<![CDATA[<nfeProc/>]]>")), QStringLiteral("<nfeProc/>"));
  // The doubled backslash is C++ escaping: the answer holds a single backslash before
  // linedelimiter, and that mark goes away together with the CDATA wrapper.
  EXPECT_EQ(removerCDataXML(QStringLiteral("<![CDATA[<a/>\\linedelimiter]]>")), QStringLiteral("<a/>"));
  EXPECT_EQ(removerCDataXML(QStringLiteral("<a/>")), QStringLiteral("<a/>"));
}

// The markers are found whether line breaks or spaces separate them. In AMBIENTE the character
// after the digit becomes a space, so both "2|Homologação" and "1;Produção" work. In SCAN and
// NORMAL the four digits are dropped, and a bar after them too: "0000|Inativo" gives "Inativo",
// while "1234x" gives "x".
TEST(CupomLeitor, StatusMarkersAndTheirSkips) {
  TF_eDoc f(nullptr);
  struct Caso {
    const char* resposta;
    const char* ambiente;
    const char* scan;
    const char* sefaz;
    // Normal gives 0, FS and FSDA 1, DPEC 2 and SCAN 3.
    int modo;
  } casos[] = {
      {"AMBIENTE=2|Homologação\r\nMODOATUAL=Normal\r\nSCAN=0000|Inativo\r\nNORMAL=0107|Serviço em operação\r\n[Estatística]",
       "2 Homologação", "Inativo", "Serviço em operação", 0},
      {"AMBIENTE=1;Produção MODOATUAL=FSDA SCAN=0000|Ativo NORMAL=0108|Paralisado [Estatística]", "1 Produção", "Ativo",
       "Paralisado", 1},
      {"AMBIENTE=1|P MODOATUAL=FS SCAN=1234x NORMAL=9999y [Estatística]", "1 P", "x", "y", 1},
      {"AMBIENTE=1|P MODOATUAL=DPEC SCAN=0000|a NORMAL=0000|b [Estatística]", "1 P", "a", "b", 2},
      {"AMBIENTE=1|P MODOATUAL=SCAN SCAN=0000|a NORMAL=0000|b [Estatística]", "1 P", "a", "b", 3},
      // A word it does not know leaves the mode as it was.
      {"AMBIENTE=1|P MODOATUAL=SVCAN SCAN=0000|a NORMAL=0000|b [Estatística]", "1 P", "a", "b", 0},
  };
  for (const Caso& c : casos) {
    const TStatusNFCe s = f.ValidarStatusNFCe(QString::fromUtf8(c.resposta));
    EXPECT_EQ(s.Ambiente, QString::fromUtf8(c.ambiente)) << c.resposta;
    EXPECT_EQ(s.SitScan, QString::fromUtf8(c.scan)) << c.resposta;
    EXPECT_EQ(s.SitSefaz, QString::fromUtf8(c.sefaz)) << c.resposta;
    // The same form serves all rows, and the SVCAN row follows one that gave 3. Its expected 0
    // shows that the mode starts afresh with each answer and is not carried over from the last.
    EXPECT_EQ(s.Modo, c.modo) << c.resposta;
  }
}

TEST(CupomLeitor, ReplaceCaracteresKeepsTheLength) {
  const QString entrada = QStringLiteral("Ação nº 1ª à São Paulo — Übersee | 123");
  const QString saida = edoc::ReplaceCaracteres(entrada);
  // Each replacement is one character for one: "nº" becomes "n." and "1ª" becomes "1.". The long
  // dash and the bar have no replacement and pass through.
  EXPECT_EQ(saida, QStringLiteral("Acao n. 1. a Sao Paulo — Ubersee | 123"));
  // Both sides have 38 characters. Replacing a sign with two letters would break this, and would
  // shift whatever is located by position in the text.
  EXPECT_EQ(saida.size(), entrada.size());
}

}  // namespace
