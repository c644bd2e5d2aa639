#pragma once
// The object-to-XML writer: readable copies of the trip-monitoring requests and answers, and
// the traceability documents, by walking a message object's fields in their order.
#include <QString>

#include "platform/net/Soap.h"

namespace pugi {
class xml_node;
}

namespace soapviagem {

// The two trip-monitoring operations; their names are element names.
enum class TServico { ImportarViagem, CancelarViagem };
QString NomeServico(TServico s);

// Appends Obj's element under Parent: named after its class, or after the operation and
// "Response" for an answer.
void SerializarObjetoMonitoramento(pugi::xml_node Parent, const net::soap::TRemotable& Obj, TServico Operation,
                                   bool Answer);
// The copy of one request (Answer false: Login, an empty Senha, then the object) or answer.
QString GerarXMLMonitoramento(const net::soap::TRemotable& Obj, const QString& Login, const QString& Senha,
                              TServico Operation, bool Answer, const QString& Namespace);

void SerializarObjetoSafeTrace(pugi::xml_node Parent, const net::soap::TRemotable& Obj);
// The declaration on its own line and the object's content without its wrapper.
QString GerarXMLSafeTrace(const net::soap::TRemotable& Obj);

}  // namespace soapviagem
