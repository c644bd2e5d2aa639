/*
 * Turns a message object into XML text through one recursive walk, Andar, which takes the fields
 * in order and appends pugixml elements for them. The variant passed down decides which lists and
 * objects are entered, so the trip copies and the traceability documents share the walk but not
 * its depth. The two Gerar functions build an envelope, hang the walk under it and save through
 * Escritor; the traceability one then cuts the envelope off the text again.
 */
#include "module/integrations/soap_viagem/ObjetoXML.h"

#include <pugixml.hpp>

#include <QDateTime>

#include <cmath>

#include "platform/rtl/SysUtils.h"

namespace soapviagem {

using net::soap::Tipo;
using net::soap::TRemotable;

namespace {

// pugixml hands its output over in chunks, so write appends; the text is complete once save
// returns.
struct Escritor : pugi::xml_writer {
  std::string out;
  void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};

enum class Variante { Viagem, SafeTrace };

// The lists each variant walks, by the exact class that holds them and the field's name.
bool ListaConhecida(Variante v, const std::string& classe, const std::string& campo) {
  // A list not named here still gets its element, but its items are left out.
  if (v == Variante::Viagem)
    return (classe == "Viagem" && campo == "Entregas") || (classe == "Entrega" && campo == "NotasFiscais") ||
           (classe == "NotaFiscal" && campo == "Itens");
  return (classe == "romaneio" && campo == "pedidos") || (classe == "pedido" && (campo == "entradas" || campo == "caixas"));
}

bool ObjetoConhecido(Variante v, const std::string& classe, const std::string& campo) {
  return v == Variante::SafeTrace && classe == "caixa" && campo == "loteDesossa";
}

// The instant in the workstation's local time. A trip repeats its few instants on every line:
// one walk keeps the last one it wrote.
struct UltimaData {
  // Far outside real dates, so the first comparison in DataLocal misses and the text is computed.
  double utc = -1e18;
  QString texto;
};

QString DataLocal(TDateTime utc, UltimaData& ultima) {
  // Exact equality is enough: a repeated instant is the same double, and a near miss only costs a
  // new conversion.
  if (double(utc) == ultima.utc) return ultima.texto;
  int a, m, d, h, mi, s, ms;
  DecodeDateTime(utc, a, m, d, h, mi, s, ms);
  const QDateTime u(QDate(a, m, d), QTime(h, mi, s, ms), Qt::UTC);
  // At UTC-3, 12:30:00 UTC becomes 09:30:00 of the same day; milliseconds are dropped.
  ultima.texto = u.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  ultima.utc = double(utc);
  return ultima.texto;
}

// General format, "." and up to 15 significant digits; the exponent form only where the
// general format takes it.
QString TextoGeral(const QString& decimal) {
  const double v = decimal.toDouble();
  const double a = std::fabs(v);
  // Zero is below 1e-4 but must keep the plain form, hence its own test. 0.0001 goes to
  // TextoDecimal, 0.00005 and 1e15 to FloatToStr.
  if (v != 0 && (a < 1e-4 || a >= 1e15)) return FloatToStr(v, TFormatSettings::Invariant());
  return net::soap::TextoDecimal(v);
}

void TextoObjetoXML(pugi::xml_node el, const QString& t) {
  // Empty text leaves the element without content, so an unset date or decimal looks the same as
  // an empty string.
  if (!t.isEmpty()) el.text().set(t.toUtf8().constData());
}

void Andar(pugi::xml_node pai, const TRemotable& obj, Variante var, const QString& nome, UltimaData& ultima) {
  pugi::xml_node el = pai.append_child(nome.toUtf8().constData());
  const std::string& classe = obj.classe().nome;
  const auto& campos = obj.Campos();
  // Campos() and valor(i) run in parallel: the same index gives a field's description and its
  // value.
  for (std::size_t i = 0; i < campos.size(); ++i) {
    const net::soap::Campo& c = *campos[i].campo;
    const TRemotable::Valor& v = obj.valor(i);
    switch (c.tipo) {
      case Tipo::Texto:
        TextoObjetoXML(el.append_child(c.nome.c_str()), v.texto);
        break;
      case Tipo::Byte: case Tipo::Int16: case Tipo::Int32: case Tipo::Int64:
        TextoObjetoXML(el.append_child(c.nome.c_str()), QString::number(v.inteiro));
        break;
      case Tipo::Logico:
        TextoObjetoXML(el.append_child(c.nome.c_str()), v.logico ? QStringLiteral("True") : QStringLiteral("False"));
        break;
      case Tipo::Decimal:
        TextoObjetoXML(el.append_child(c.nome.c_str()), v.decimal ? TextoGeral(*v.decimal) : QString());
        break;
      case Tipo::DataHora:
        TextoObjetoXML(el.append_child(c.nome.c_str()), v.data ? DataLocal(v.data->utc, ultima) : QString());
        break;
      case Tipo::Lista: {
        // The container is written even when the list is unknown or empty. Null items are skipped,
        // and an item's element takes the name of its own class.
        pugi::xml_node f = el.append_child(c.nome.c_str());
        if (ListaConhecida(var, classe, c.nome))
          for (const auto& item : v.lista)
            if (item) Andar(f, *item, var, QString::fromStdString(item->classe().nome), ultima);
        break;
      }
      case Tipo::Objeto: {
        const TRemotable* o = obj.Objeto(c.nome);
        // A null object leaves an empty element under the field's name; a known one is written
        // under its class's name instead.
        if (!o) el.append_child(c.nome.c_str());
        else if (ObjetoConhecido(var, classe, c.nome)) Andar(el, *o, var, QString::fromStdString(o->classe().nome), ultima);
        break;
      }
    }
  }
}

// Does nothing when the piece is absent, which lets GerarXMLSafeTrace try pieces that may not
// occur.
void RemoverPrimeira(std::string& texto, const std::string& trecho) {
  const auto p = texto.find(trecho);
  if (p != std::string::npos) texto.erase(p, trecho.size());
}

}  // namespace

QString NomeServico(TServico s) {
  return s == TServico::ImportarViagem ? QStringLiteral("ImportarViagem") : QStringLiteral("CancelarViagem");
}

void SerializarObjetoMonitoramento(pugi::xml_node Parent, const TRemotable& Obj, TServico Operation, bool Answer) {
  UltimaData ultima;
  Andar(Parent, Obj, Variante::Viagem,
        Answer ? NomeServico(Operation) + QStringLiteral("Response") : QString::fromStdString(Obj.classe().nome), ultima);
}

QString GerarXMLMonitoramento(const TRemotable& Obj, const QString& Login, const QString& Senha, TServico Operation,
                              bool Answer, const QString& Namespace) {
  (void)Senha;  // passwords are not written into copies
  pugi::xml_document d;
  // With a declaration node present, pugixml does not add its default one, which names no
  // encoding.
  pugi::xml_node decl = d.append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "utf-8";
  pugi::xml_node env = d.append_child("soap:Envelope");
  env.append_attribute("xmlns:soap") = "http://schemas.xmlsoap.org/soap/envelope/";
  env.append_attribute("xmlns:xsd") = "http://www.w3.org/2001/XMLSchema";
  env.append_attribute("xmlns:xsi") = "http://www.w3.org/2001/XMLSchema-instance";
  pugi::xml_node body = env.append_child("Body");
  const QString nome = Answer ? NomeServico(Operation) + QStringLiteral("Response") : NomeServico(Operation);
  pugi::xml_node op = body.append_child(nome.toUtf8().constData());
  op.append_attribute("xmlns") = Namespace.toUtf8().constData();
  if (!Answer) {
    TextoObjetoXML(op.append_child("Login"), Login);
    op.append_child("Senha");
  }
  // For an answer, the operation's element and the object's element inside it both carry the
  // "Response" name.
  SerializarObjetoMonitoramento(op, Obj, Operation, Answer);
  Escritor w;
  d.save(w, "  ", pugi::format_indent, pugi::encoding_utf8);
  return QString::fromUtf8(w.out.data(), qsizetype(w.out.size()));
}

void SerializarObjetoSafeTrace(pugi::xml_node Parent, const TRemotable& Obj) {
  UltimaData ultima;
  Andar(Parent, Obj, Variante::SafeTrace, QString::fromStdString(Obj.classe().nome), ultima);
}

QString GerarXMLSafeTrace(const TRemotable& Obj) {
  pugi::xml_document d;
  pugi::xml_node body = d.append_child("Envelope").append_child("Body");
  SerializarObjetoSafeTrace(body, Obj);
  Escritor w;
  // Raw output puts no whitespace between tags; the fixed pieces cut below match only because of
  // that.
  d.save(w, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  std::string texto = w.out;
  // The longer pieces go first. A romaneio with content loses its own tags too; another root fails
  // the first pair and loses just the envelope. In the reverse order the romaneio tags would stay.
  for (const char* trecho : {"<Envelope><Body><romaneio>", "</romaneio></Body></Envelope>", "<Envelope><Body>",
                             "</Body></Envelope>"})
    RemoverPrimeira(texto, trecho);
  return QStringLiteral("<?xml version=\"1.0\"?>\n") + QString::fromUtf8(texto.data(), qsizetype(texto.size()));
}

}  // namespace soapviagem
