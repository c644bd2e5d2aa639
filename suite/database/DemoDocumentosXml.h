/*
 * Builds complete fiscal XML documents as strings by filling numbered markers in fixed templates.
 * Chave composes the access key from tax number, model and document number, and ComDigito closes
 * it. NFCe, CTe, MDFe and NFeRecebida each derive their own key that way and write it into both
 * the document id and the protocol, while NFeAutorizada takes a finished key from its caller. CTe
 * takes the key of the invoice it carries and MDFe the key of a CT-e. Nothing here keeps state, so
 * equal arguments give equal text, and a caller can get a document's key by calling Chave with the
 * same values.
 */
#pragma once
// Authorised NFC-e, CT-e and MDF-e of the demo's components company, written by hand after
// the published layouts (NFC-e 4.00, CT-e 4.00, MDF-e 3.00), with their protocols and the
// QR-code groups. Header only: the demo fill and the print tests read the same texts.
#include <cstdio>
#include <initializer_list>
#include <string>

namespace demoxml {

namespace detalhe {
// Replaces %1 ... %9 in turn.
inline std::string Monta(std::string modelo, std::initializer_list<std::string> valores) {
  // Markers are replaced one number at a time, so text inserted for %1 is searched again when %2
  // and later ones are handled. A value must therefore not contain a percent sign followed by a
  // later marker's number.
  int n = 1;
  for (const std::string& v : valores) {
    // Nine values is the limit: a marker %10 would already be hit in the pass for %1, giving the
    // first value followed by a 0.
    const std::string marca = "%" + std::to_string(n++);
    // The search resumes after the inserted text, so a value that contains its own marker cannot
    // loop forever. A marker may occur several times and each occurrence is filled; an empty value
    // just removes it.
    for (size_t p = modelo.find(marca); p != std::string::npos; p = modelo.find(marca, p + v.size()))
      modelo.replace(p, marca.size(), v);
  }
  return modelo;
}
// Only the ampersand is replaced; other characters pass unchanged. Apply it once per value, since
// a second pass would turn &amp; into &amp;amp;.
inline std::string Escapa(const std::string& s) {
  std::string r;
  for (char c : s) r += c == '&' ? std::string("&amp;") : std::string(1, c);
  return r;
}
// Pads on the left: 9761 at width 9 becomes 000009761. A number already wider than the width is
// returned whole, not cut, which would lengthen a key built from it.
inline std::string Zeros(long long v, size_t largura) {
  std::string s = std::to_string(v);
  // The comparison comes before the subtraction because both sizes are unsigned, and a negative
  // difference would wrap to a huge count.
  return std::string(s.size() < largura ? largura - s.size() : 0, '0') + s;
}
}  // namespace detalhe

// The 43 digits followed by their module-11 check digit.
inline std::string ComDigito(const std::string& base) {
  // Weights run from the rightmost digit leftwards as 2, 3 up to 9 and then start again at 2. For
  // the base "43" the sum is 3*2 + 4*3 = 18, the remainder by 11 is 7, and the digit 11 - 7 = 4
  // gives "434".
  int soma = 0, peso = 2;
  // The index is a signed int so that the loop can end at -1; an unsigned one would never drop
  // below zero.
  for (int i = int(base.size()) - 1; i >= 0; --i) {
    // Subtracting '0' gives the digit's value, so the base must hold digits only.
    soma += (base[size_t(i)] - '0') * peso;
    peso = peso == 9 ? 2 : peso + 1;
  }
  // Remainders 0 and 1 would give 11 and 10, which do not fit in one digit, so they become 0. The
  // others give 9 down to 1, so exactly one character is appended.
  const int resto = soma % 11;
  return base + std::to_string(resto < 2 ? 0 : 11 - resto);
}

// uf 35, 2512, the CNPJ, model, series 1, the number, emission 1, code = number.
inline std::string Chave(const std::string& cnpj, int modelo, int numero) {
  // A tax number that lost its leading zeros is padded back to 14 digits. It must come without
  // punctuation: a formatted one is longer than 14, gets no padding and shifts everything after
  // it.
  const std::string c = std::string(cnpj.size() < 14 ? 14 - cnpj.size() : 0, '0') + cnpj;
  // The pieces are 6 + 14 + 2 + 3 + 9 + 1 + 8 = 43 digits, which holds for a two-digit model and a
  // number of at most eight digits. The fixed 2512 matches the December 2025 emission dates in the
  // templates that use this key, so change them together.
  return ComDigito("352512" + c + std::to_string(modelo) + "001" + detalhe::Zeros(numero, 9) + "1" +
                   detalhe::Zeros(numero, 8));
}

// Issuer block that NFCe, CTe and MDFe insert as their %3. The tax number is written as given,
// without the padding Chave applies, so pass all 14 digits to keep block and key in agreement. The
// name and address are repeated by hand in the sender of CTe and the recipient of NFeRecebida.
inline std::string Emitente(const std::string& cnpj) {
  return detalhe::Monta(
      "<emit><CNPJ>%1</CNPJ><IE>111222333444</IE><xNome>Frigorífico Componentes Demonstração Ltda</xNome>"
      "<enderEmit><xLgr>Rua das Indústrias</xLgr><nro>100</nro><xBairro>Distrito Industrial</xBairro>"
      "<cMun>3550308</cMun><xMun>São Paulo</xMun><CEP>01001000</CEP><UF>SP</UF></enderEmit></emit>",
      {cnpj});
}

// Only the key varies; the remaining fields, the last one included, are the same for each
// document.
inline std::string QrNFCe(const std::string& chave) {
  return "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=" + chave + "|2|2|1|ABCDEF0123456789";
}

inline std::string NFCe(const std::string& cnpj, int numero) {
  const std::string chave = Chave(cnpj, 65, numero);
  // The amounts must stay consistent when edited: 1.25 * 89.90 = 112.375, rounded to 112.38, plus
  // 2 * 24.50 = 49.00 makes 161.38. The payments of 100.00 and 70.00 exceed that by the change of
  // 8.62.
  return detalhe::Monta(
             "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><NFe><infNFe Id=\"NFe%1\" versao=\"4.00\">"
             "<ide><cUF>35</cUF><natOp>VENDA AO CONSUMIDOR</natOp><mod>65</mod><serie>1</serie><nNF>%2</nNF>"
             "<dhEmi>2025-12-15T09:30:00-03:00</dhEmi><tpNF>1</tpNF><tpAmb>2</tpAmb></ide>%3"
             "<det nItem=\"1\"><prod><cProd>101</cProd><xProd>Picanha bovina resfriada</xProd><uCom>KG</uCom>"
             "<qCom>1.2500</qCom><vUnCom>89.90</vUnCom><vProd>112.38</vProd></prod></det>"
             "<det nItem=\"2\"><prod><cProd>205</cProd><xProd>Linguiça toscana</xProd><uCom>KG</uCom>"
             "<qCom>2.0000</qCom><vUnCom>24.50</vUnCom><vProd>49.00</vProd></prod></det>"
             "<total><ICMSTot><vProd>161.38</vProd><vDesc>0.00</vDesc><vNF>161.38</vNF></ICMSTot></total>"
             "<pag><detPag><tPag>17</tPag><vPag>100.00</vPag></detPag><detPag><tPag>01</tPag><vPag>70.00</vPag></detPag>"
             "<vTroco>8.62</vTroco></pag></infNFe>"
             "<infNFeSupl><qrCode>%4</qrCode><urlChave>https://www.homologacao.nfce.fazenda.sp.gov.br/consulta</urlChave>"
             "</infNFeSupl></NFe>"
             "<protNFe versao=\"4.00\"><infProt><chNFe>%1</chNFe><dhRecbto>2025-12-15T09:30:05-03:00</dhRecbto>"
             "<nProt>135250000000777</nProt><cStat>100</cStat></infProt></protNFe></nfeProc>",
      {chave, std::to_string(numero), Emitente(cnpj), detalhe::Escapa(QrNFCe(chave))});
}

// Returns the plain address with a bare ampersand. CTe passes it through Escapa before embedding
// it, as an unescaped one would make the XML malformed.
inline std::string QrCTe(const std::string& chave) {
  return std::string("https://homologacao.nfe.fazenda.sp.gov.br/CTeConsulta/qrCode?chCTe=") + chave + std::string("&tpAmb=2");
}

// A road CT-e carrying the NF-e `chaveNFe`.
inline std::string CTe(const std::string& cnpj, int numero, const std::string& chaveNFe) {
  const std::string chave = Chave(cnpj, 57, numero);
  // The same tax number fills the issuer (%3) and the sender (%4). The freight parts 1500.00 +
  // 350.00 give the 1850.00 total, and 12 percent of that is the 222.00 tax. The invoice key is
  // inserted as received, without a check.
  return detalhe::Monta(
             "<cteProc xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"4.00\"><CTe><infCte Id=\"CTe%1\" versao=\"4.00\">"
             "<ide><cUF>35</cUF><CFOP>6352</CFOP><natOp>PRESTAÇÃO DE SERVIÇO DE TRANSPORTE</natOp><mod>57</mod>"
             "<serie>1</serie><nCT>%2</nCT><dhEmi>2025-12-15T10:00:00-03:00</dhEmi><tpAmb>2</tpAmb><tpCTe>0</tpCTe>"
             "<modal>01</modal><xMunIni>São Paulo</xMunIni><UFIni>SP</UFIni><xMunFim>Curitiba</xMunFim><UFFim>PR</UFFim>"
             "<toma3><toma>0</toma></toma3></ide>%3"
             "<rem><CNPJ>%4</CNPJ><IE>111222333444</IE><xNome>Frigorífico Componentes Demonstração Ltda</xNome>"
             "<enderReme><xLgr>Rua das Indústrias</xLgr><nro>100</nro><xBairro>Distrito Industrial</xBairro>"
             "<xMun>São Paulo</xMun><CEP>01001000</CEP><UF>SP</UF></enderReme></rem>"
             "<dest><CNPJ>11222333000181</CNPJ><IE>9012345678</IE><xNome>Supermercado Paraná Ltda</xNome>"
             "<enderDest><xLgr>Avenida Sete de Setembro</xLgr><nro>2500</nro><xBairro>Centro</xBairro>"
             "<xMun>Curitiba</xMun><CEP>80060070</CEP><UF>PR</UF></enderDest></dest>"
             "<vPrest><vTPrest>1850.00</vTPrest><vRec>1850.00</vRec><Comp><xNome>FRETE PESO</xNome><vComp>1500.00</vComp></Comp>"
             "<Comp><xNome>PEDÁGIO</xNome><vComp>350.00</vComp></Comp></vPrest>"
             "<imp><ICMS><ICMS00><CST>00</CST><vBC>1850.00</vBC><pICMS>12.00</pICMS><vICMS>222.00</vICMS></ICMS00></ICMS></imp>"
             "<infCTeNorm><infCarga><vCarga>48500.00</vCarga><proPred>CARNE BOVINA RESFRIADA</proPred>"
             "<infQ><cUnid>01</cUnid><tpMed>PESO BRUTO</tpMed><qCarga>12500.0000</qCarga></infQ></infCarga>"
             "<infDoc><infNFe><chave>%5</chave></infNFe></infDoc></infCTeNorm>"
             "<compl><xObs>Carga refrigerada entre 0 e 4 graus.</xObs></compl></infCte>"
             "<infCTeSupl><qrCodCTe>%6</qrCodCTe></infCTeSupl></CTe>"
             "<protCTe versao=\"4.00\"><infProt><chCTe>%1</chCTe><dhRecbto>2025-12-15T10:00:09-03:00</dhRecbto>"
             "<nProt>135250000000888</nProt><cStat>100</cStat></infProt></protCTe></cteProc>",
      {chave, std::to_string(numero), Emitente(cnpj), cnpj, chaveNFe, detalhe::Escapa(QrCTe(chave))});
}

// Also returned unescaped, with MDFe doing the escaping.
inline std::string QrMDFe(const std::string& chave) {
  return std::string("https://dfe-portal.svrs.rs.gov.br/mdfe/qrCode?chMDFe=") + chave + std::string("&tpAmb=2");
}

// A road MDF-e carrying the CT-e `chaveCTe`.
inline std::string MDFe(const std::string& cnpj, int numero, const std::string& chaveCTe) {
  const std::string chave = Chave(cnpj, 58, numero);
  // The cargo value and weight repeat those of CTe, and the unloading town is that document's
  // destination, so edits there belong here too. The count of 1 in the totals matches the single
  // CT-e key listed; a second key would need a new count and totals.
  return detalhe::Monta(
             "<mdfeProc xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\"><MDFe><infMDFe Id=\"MDFe%1\" versao=\"3.00\">"
             "<ide><cUF>35</cUF><tpAmb>2</tpAmb><tpEmit>1</tpEmit><mod>58</mod><serie>1</serie><nMDF>%2</nMDF>"
             "<modal>1</modal><dhEmi>2025-12-15T11:00:00-03:00</dhEmi><UFIni>SP</UFIni><UFFim>PR</UFFim>"
             "<infMunCarrega><cMunCarrega>3550308</cMunCarrega><xMunCarrega>São Paulo</xMunCarrega></infMunCarrega></ide>%3"
             "<infModal versaoModal=\"3.00\"><rodo><veicTracao><placa>ABC1D23</placa><tara>9000</tara>"
             "<condutor><xNome>José da Silva</xNome><CPF>12345678909</CPF></condutor></veicTracao>"
             "<veicReboque><placa>XYZ4E56</placa></veicReboque></rodo></infModal>"
             "<infDoc><infMunDescarga><cMunDescarga>4106902</cMunDescarga><xMunDescarga>Curitiba</xMunDescarga>"
             "<infCTe><chCTe>%4</chCTe></infCTe></infMunDescarga></infDoc>"
             "<tot><qCTe>1</qCTe><vCarga>48500.00</vCarga><cUnid>01</cUnid><qCarga>12500.0000</qCarga></tot>"
             "<infAdic><infCpl>Viagem direta, sem paradas.</infCpl></infAdic></infMDFe>"
             "<infMDFeSupl><qrCodMDFe>%5</qrCodMDFe></infMDFeSupl></MDFe>"
             "<protMDFe versao=\"3.00\"><infProt><chMDFe>%1</chMDFe><dhRecbto>2025-12-15T11:00:07-03:00</dhRecbto>"
             "<nProt>935250000000999</nProt><cStat>100</cStat></infProt></protMDFe></mdfeProc>",
      {chave, std::to_string(numero), Emitente(cnpj), chaveCTe, detalhe::Escapa(QrMDFe(chave))});
}

// An authorised NF-e a supplier issued to the company `cnpjDest`, as the manifest import keeps it.
inline std::string NFeRecebida(const std::string& cnpjEmit, const std::string& cnpjDest, int numero) {
  // The key is built from the supplier's tax number, not the recipient's, because the issuer is
  // the one identified in it.
  const std::string chave = Chave(cnpjEmit, 55, numero);
  // Emitente is not used, since the issuer here is the supplier and the demo company is the
  // recipient. The line is 500 * 2.40 = 1200.00, and the tax of 216.00 is 18 percent of it.
  return detalhe::Monta(
      "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><NFe><infNFe Id=\"NFe%1\" versao=\"4.00\">"
      "<ide><cUF>35</cUF><natOp>VENDA DE MERCADORIA</natOp><mod>55</mod><serie>1</serie><nNF>%2</nNF>"
      "<dhEmi>2025-12-12T08:00:00-03:00</dhEmi><tpNF>1</tpNF><idDest>1</idDest><tpAmb>2</tpAmb><finNFe>1</finNFe></ide>"
      "<emit><CNPJ>%3</CNPJ><IE>222333444555</IE><xNome>Embalagens Paulista Fornecedora Ltda</xNome>"
      "<enderEmit><xLgr>Rua do Comércio</xLgr><nro>45</nro><xBairro>Centro</xBairro><cMun>3509502</cMun>"
      "<xMun>Campinas</xMun><CEP>13010000</CEP><UF>SP</UF></enderEmit><CRT>3</CRT></emit>"
      "<dest><CNPJ>%4</CNPJ><xNome>Frigorífico Componentes Demonstração Ltda</xNome>"
      "<enderDest><xLgr>Rua das Indústrias</xLgr><nro>100</nro><xBairro>Distrito Industrial</xBairro>"
      "<cMun>3550308</cMun><xMun>São Paulo</xMun><CEP>01001000</CEP><UF>SP</UF></enderDest><indIEDest>1</indIEDest>"
      "<IE>111222333444</IE></dest>"
      "<det nItem=\"1\"><prod><cProd>EMB-10</cProd><xProd>Caixa de papelão ondulado 10 kg</xProd><NCM>48191000</NCM>"
      "<CFOP>5101</CFOP><uCom>UN</uCom><qCom>500.0000</qCom><vUnCom>2.40</vUnCom><vProd>1200.00</vProd></prod></det>"
      "<total><ICMSTot><vBC>1200.00</vBC><vICMS>216.00</vICMS><vProd>1200.00</vProd><vNF>1200.00</vNF></ICMSTot></total>"
      "<transp><modFrete>0</modFrete></transp></infNFe></NFe>"
      "<protNFe versao=\"4.00\"><infProt><chNFe>%1</chNFe><dhRecbto>2025-12-12T08:00:06-03:00</dhRecbto>"
      "<nProt>135250000000555</nProt><cStat>100</cStat></infProt></protNFe></nfeProc>",
      {chave, std::to_string(numero), cnpjEmit, cnpjDest});
}

// One party of an NF-e: tax id (digits), name, state registration, street, number, district,
// town code and name, postcode (digits) and state.
struct Parte {
  // All fields are strings, so swapped values in a positional initialiser would compile unnoticed.
  // NFeAutorizada escapes the name, street, number, district and town name; the others go in raw
  // and must hold no markup characters. A recipient's ie is not written to the document.
  std::string cnpj, nome, ie, rua, numero, bairro, codigoMunicipio, municipio, cep, uf;
};

// An authorised NF-e of one line with its protocol, as the authority returns it (nfeProc).
inline std::string NFeAutorizada(const std::string& chave, int numero, const Parte& emitente, const Parte& destinatario,
                                 const std::string& emitida, const std::string& protocolo, double valor) {
  char total[32];
  // Gives two decimals, so 1234.5 becomes 1234.50. The decimal separator follows the C numeric
  // locale, which must be one that uses a point. The buffer has room for 28 digits before the
  // separator.
  std::snprintf(total, sizeof total, "%.2f", valor);
  // Builds an address for either party; the group name fills %1 in both the opening and the
  // closing tag, so they always match.
  const auto endereco = [](const char* grupo, const Parte& p) {
    return detalhe::Monta("<%1><xLgr>%2</xLgr><nro>%3</nro><xBairro>%4</xBairro><cMun>%5</cMun><xMun>%6</xMun>"
                          "<UF>%7</UF><CEP>%8</CEP><cPais>1058</cPais><xPais>BRASIL</xPais></%1>",
                          {grupo, detalhe::Escapa(p.rua), detalhe::Escapa(p.numero), detalhe::Escapa(p.bairro),
                           p.codigoMunicipio, detalhe::Escapa(p.municipio), p.uf, p.cep});
  };
  // The text is joined from several Monta calls because the first already uses all nine markers;
  // each call counts from %1 again. The key must have its full 44 digits: the state is read at
  // position 0, the code at 35 and the check digit at 43, and substr throws if the start lies
  // beyond the end. The number comes separately and must agree with the one inside the key. The
  // quantity is 1, so the one amount serves as unit price, line value and total, and the emission
  // time also serves as the receipt time.
  return detalhe::Monta(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
      "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><NFe><infNFe Id=\"NFe%1\" versao=\"4.00\">"
      "<ide><cUF>%2</cUF><cNF>%3</cNF><natOp>ENTRADA DE MERCADORIA</natOp><mod>55</mod><serie>1</serie><nNF>%4</nNF>"
      "<dhEmi>%5</dhEmi><tpNF>0</tpNF><idDest>1</idDest><cMunFG>%6</cMunFG><tpImp>1</tpImp><tpEmis>1</tpEmis>"
      "<cDV>%7</cDV><tpAmb>2</tpAmb><finNFe>1</finNFe><indFinal>0</indFinal><indPres>9</indPres><procEmi>0</procEmi>"
      "<verProc>TAVRO</verProc></ide>"
      "<emit><CNPJ>%8</CNPJ><xNome>%9</xNome>",
      {chave, chave.substr(0, 2), chave.substr(35, 8), std::to_string(numero), emitida, emitente.codigoMunicipio,
       chave.substr(43, 1), emitente.cnpj, detalhe::Escapa(emitente.nome)}) +
         endereco("enderEmit", emitente) + "<IE>" + emitente.ie + "</IE><CRT>3</CRT></emit>" +
         detalhe::Monta("<dest><CNPJ>%1</CNPJ><xNome>%2</xNome>", {destinatario.cnpj, detalhe::Escapa(destinatario.nome)}) +
         endereco("enderDest", destinatario) + "<indIEDest>9</indIEDest></dest>" +
         detalhe::Monta(
             "<det nItem=\"1\"><prod><cProd>1</cProd><cEAN>SEM GTIN</cEAN><xProd>BOI GORDO PARA ABATE</xProd>"
             "<NCM>01022990</NCM><CFOP>1101</CFOP><uCom>KG</uCom><qCom>1.0000</qCom><vUnCom>%1</vUnCom><vProd>%1</vProd>"
             "<cEANTrib>SEM GTIN</cEANTrib><uTrib>KG</uTrib><qTrib>1.0000</qTrib><vUnTrib>%1</vUnTrib><indTot>1</indTot></prod>"
             "<imposto><ICMS><ICMS40><orig>0</orig><CST>41</CST></ICMS40></ICMS></imposto></det>"
             "<total><ICMSTot><vBC>0.00</vBC><vICMS>0.00</vICMS><vProd>%1</vProd><vNF>%1</vNF></ICMSTot></total>"
             "<transp><modFrete>9</modFrete></transp><pag><detPag><tPag>90</tPag><vPag>0.00</vPag></detPag></pag>"
             "</infNFe></NFe><protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>TAVRO</verAplic>"
             "<chNFe>%2</chNFe><dhRecbto>%3</dhRecbto><nProt>%4</nProt><cStat>100</cStat>"
             "<xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe></nfeProc>",
             {total, chave, emitida, protocolo});
}

}  // namespace demoxml
