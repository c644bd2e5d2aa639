/*
 * Gives bank 104 its digit, free field and printed texts through regras(), and its file operations
 * by forwarding to the gbCNAB functions. The printed nosso número and its digit use the same 17
 * positions as the key.
 */
#include "module/bank_slips/banks/gbBanco_p.h"
#include "module/bank_slips/banks/gbCNAB_p.h"

using namespace gbBanco;

namespace cob104 {

QString digito(TgbTitulo& t) { return M11(Z(Campos(t).nosso, 17), 9); }

QString campoLivre(TgbTitulo& t) {
  const Campos f(t);
  // Seven positions either way: with a 7-position code the beneficiary's digit stays out of the
  // key.
  const QString c = t.Cedente.Cedente7posicoes ? Z(f.ced, 7) : Z(f.ced, 6) + Z(f.dvced, 1);
  // For 24000000012345678 the pieces are 000, 2, 000, 4 and 012345678. With the 7 of the
  // beneficiary they make 24 positions, and the digit over them is the 25th.
  const QString n = Z(f.nosso, 17);
  // n[3..5] + n[1] + n[6..8] + n[2] + n[9..17], positions from 1.
  const QString s = c + n.mid(2, 3) + n.mid(0, 1) + n.mid(5, 3) + n.mid(1, 1) + n.mid(8, 9);
  return s + M11(s, 9);
}

// A kind without an abbreviation gives an empty text, so the slip prints none instead of being
// refused.
QString especie(TEspecieDocumento e) {
  switch (e) {
    case edApoliceSeguro: return QStringLiteral("AP");
    case edCheque: return QStringLiteral("CH");
    case edDuplicataMercantil: return QStringLiteral("DM");
    case edDuplicataMercantialIndicacao: return QStringLiteral("DMI");
    case edDuplicataRural: return QStringLiteral("DR");
    case edDuplicataServico: return QStringLiteral("DS");
    case edDuplicataServicoIndicacao: return QStringLiteral("DSI");
    case edFatura: return QStringLiteral("FAT");
    case edLetraCambio: return QStringLiteral("LC");
    case edMensalidadeEscolar: return QStringLiteral("ME");
    case edNotaCreditoComercial: return QStringLiteral("NCC");
    case edNotaCreditoExportacao: return QStringLiteral("NCE");
    case edNotaCreditoIndustrial: return QStringLiteral("NCI");
    case edNotaCreditoRural: return QStringLiteral("NCR");
    case edNotaDebito: return QStringLiteral("ND");
    case edNotaPromissoria: return QStringLiteral("NP");
    case edNotaPromissoriaRural: return QStringLiteral("NPR");
    case edNotaSeguro: return QStringLiteral("NS");
    case edParcelaConsorcio: return QStringLiteral("PC");
    case edRecibo: return QStringLiteral("RC");
    case edTriplicataMercantil: return QStringLiteral("TM");
    case edTriplicataServico: return QStringLiteral("TS");
    default: return QString();
  }
}

void formatar(TgbTitulo& t, QString& ag, QString& nosso, QString& cart, QString& esp, QString& uso) {
  const Campos f(t);
  // The width follows the same flag as the key, but the digit is printed in both cases.
  ag = Z(f.ag, 4) + u'/' + Z(f.ced, t.Cedente.Cedente7posicoes ? 7 : 6) + u'-' + f.dvced;
  nosso = Z(f.nosso, 17) + u'-' + digito(t);
  cart = E(f.cart, 2);
  esp = especie(t.EspecieDocumento);
  uso = Trim(f.uso);
}

Regras regras() {
  return {QStringLiteral("104"), QStringLiteral("Caixa Econ. Federal"), digito, campoLivre, formatar,
          Arquivos::Proprios, {}};
}

// The layout, 240 or 400, is chosen inside the called function from the collection's
// LayoutArquivo.
bool remessa(TgbCobranca& c, TStringList& l) { return gbCNAB::GerarRemessa104(c, l); }
bool retorno(TgbCobranca& c, TStringList& l) { return gbCNAB::LerRetorno104(c, l); }

}  // namespace cob104

GB_CLASSE_BANCO_ARQUIVOS(104, cob104::regras, cob104::remessa, cob104::retorno)
