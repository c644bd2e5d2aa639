// The title's PIX operations: the request is copied into the routines' records at the start
// of each one, and the result lands in QRCodePix.
#include "module/bank_slips/gbCobranca.h"
#include "module/bank_slips/pix/PixCDPSPItau.h"

namespace {

void preencher(const TEmissaoQrCode& e, TConfiguracaoPix& c, TCobranca& cob) {
  // The values are matched by position to the fields of TConfiguracaoPix, so both orders must
  // change together. Most are strings, and two swapped ones would still compile.
  c = {e.ChavePIX, e.RecebedorNome, e.RecebedorCEP, e.RecebedorCidade, e.RecebedorUF, e.Ambiente,
       e.TimeOut,  e.CodigoBanco,   e.ClientID,     e.ClientSecret,    e.ArqChavePrivada, e.ArqCertificado};
  cob = {};
  cob.CompradorDocumento = e.CompradorDocumento;
  cob.CompradorNome = e.CompradorNome;
  cob.Vencimento = e.Vencimento;
  cob.DiasPagarAposVenc = e.DiasPagarAposVenc;
  cob.ValorOriginal = e.ValorOriginal;
  cob.MultaModaliade = e.MultaModaliade;
  cob.MultaValorPerc = e.MultaValorPerc;
  cob.JurosModaliade = e.JurosModaliade;
  cob.JurosValorPerc = e.JurosValorPerc;
  cob.DescontoModaliade = e.DescontoModaliade;
  cob.DescontoValorPerc = e.DescontoValorPerc;
  cob.TempoExpiracao = e.TempoExpiracao;
  cob.AlterarValor = e.AlterarValor;
  cob.QR_TXID = e.TXID;
  cob.QR_IDLOCATION = e.idLocation;
  cob.QR_LOCATION = e.Location;
}

void copiar(const TDadosQrCode& d, TQrCodePIX& q) {
  q.QrCode = d.QrCode;
  q.idLocation = d.idLocation;
  q.Location = d.Location;
  q.IdTX = d.IdTX;
}

}  // namespace

TQrCodePIX* TgbTitulo::GerarLocationPix() {
  if (EmissaoQrCode.Gerar != 1) {
    QRCodePix = {};
    return &QRCodePix;
  }
  TConfiguracaoPix c;
  TCobranca cob;
  preencher(EmissaoQrCode, c, cob);
  QRCodePix.IdTX = EmissaoQrCode.TXID;
  // With a location id the QR code is rebuilt from the stored data; a blank id asks the bank for a
  // new location. When rebuilding yields nothing, QrCode, idLocation and Location become empty but
  // IdTX keeps the request's txid.
  if (!EmissaoQrCode.idLocation.trimmed().isEmpty()) {
    const TDadosQrCode d = MontarQrCodeLocationPix(c, cob);
    QRCodePix.QrCode = d.QrCode;
    QRCodePix.idLocation = d.idLocation;
    QRCodePix.Location = d.Location;
    if (!d.IdTX.trimmed().isEmpty()) QRCodePix.IdTX = d.IdTX;
  } else {
    EmissaoQrCode.TXID.clear();
    copiar(CriarLocationPix(c, cob), QRCodePix);
  }
  return &QRCodePix;
}

// Replaces the slip's due charge: the old txid is cancelled first, then a charge with a new txid
// is created. The fields cleared in cob belong to immediate charges or to a stored location and
// play no part here.
TQrCodePIX* TgbTitulo::GerarCobrancaPix() {
  if (EmissaoQrCode.Gerar != 1) {
    QRCodePix = {};
    return &QRCodePix;
  }
  TConfiguracaoPix c;
  TCobranca cob;
  preencher(EmissaoQrCode, c, cob);
  cob.TempoExpiracao = 0;
  cob.AlterarValor = false;
  cob.QR_IDLOCATION.clear();
  cob.QR_LOCATION.clear();
  if (!EmissaoQrCode.TXID.isEmpty()) {
    // The old charge is withdrawn as far as the service lets it; the new one goes anyway.
    try {
      CancelarCobrancaPix(c, cob);
    } catch (const Exception&) {
    }
  }
  EmissaoQrCode.TXID.clear();
  copiar(CriarCobrancaPix(c, cob), QRCodePix);
  return &QRCodePix;
}

TQrCodePIX* TgbTitulo::GerarCobrancaImediataPix() {
  if (EmissaoQrCode.Gerar != 1) {
    QRCodePix = {};
    return &QRCodePix;
  }
  TConfiguracaoPix c;
  TCobranca cob;
  preencher(EmissaoQrCode, c, cob);
  // The old QR code is dropped before the call, so an exception cannot leave it looking like the
  // new result. Clearing the request's TXID does not prevent reuse of an active charge, since cob
  // already holds it.
  QRCodePix.QrCode.clear();
  EmissaoQrCode.TXID.clear();
  copiar(CriarCobrancaImediataPix(c, cob), QRCodePix);
  return &QRCodePix;
}

TQrCodePIX* TgbTitulo::ConsultarLocation() {
  // A disabled request returns the last result as it is, whereas the generating operations reset
  // it.
  if (EmissaoQrCode.Gerar != 1) return &QRCodePix;
  try {
    TConfiguracaoPix c;
    TCobranca cob;
    preencher(EmissaoQrCode, c, cob);
    QRCodePix.QrCode.clear();
    // Only a positive id is looked up. With zero, or when the conversion throws, QrCode is already
    // empty while the other fields of QRCodePix keep their former values.
    if (StrToInt64(EmissaoQrCode.idLocation.trimmed()) > 0) {
      EmissaoQrCode.TXID.clear();
      copiar(ConsultarLocationPix(c, cob), QRCodePix);
    }
  } catch (const Exception&) {
  }
  return &QRCodePix;
}

// Finds the txid through the location, then queries the charge with it. The result is never null:
// exceptions are swallowed, and what was filled in before one is returned.
std::unique_ptr<TConsultaImediata> TgbTitulo::ConsultarCobrancaImediataTXId() {
  auto r = std::make_unique<TConsultaImediata>();
  if (EmissaoQrCode.Gerar != 1) return r;
  try {
    ConsultarLocation();
    r->QrCodePIX = QRCodePix;
    r->ConsultaJson = QRCodePix.IdTX;
    if (!QRCodePix.IdTX.isEmpty()) {
      // ConsultarLocation may have cleared the request's TXID, so the one found is put back before
      // preencher copies it into cob.
      EmissaoQrCode.TXID = QRCodePix.IdTX;
      TConfiguracaoPix c;
      TCobranca cob;
      preencher(EmissaoQrCode, c, cob);
      TDadosPagamento p;
      ConsultarCobrancaImediataPix(c, cob, p, r->CobCompleta);
      r->RetornoJson = QString::fromUtf8(r->CobCompleta.AsJSON());
      r->DadosPagamento.endToEndId = p.endToEndId;
      r->DadosPagamento.Valor = p.Valor;
      r->DadosPagamento.DataHora = p.DataHora;
      r->DadosPagamento.Status = p.Status;
      r->DadosPagamento.Retorno = p.Retorno;
    }
  } catch (const Exception&) {
  }
  return r;
}
