#pragma once
// Small helpers of the components shared by their units.
#include <pugixml.hpp>

#include <QByteArray>
#include <QString>

namespace vendor::detail {
// Written aside and renamed: a reader never sees half a file.
void GravarArquivo(const QString& caminho, const QByteArray& dados);
QByteArray XmlDe(const pugi::xml_node& n);
QString Escapar(const QString& v);
QString SoDigitos(const QString& s);
// gzip of the synchronous sends (ComponenteCTe.cpp).
QByteArray gzip(const QByteArray& dados);
// The XML without its declaration, trimmed.
QByteArray semCabecalho(QByteArray x);
// Refuses (ENadaEnviado) a CT-e or MDF-e message that its published schema, chosen by its root
// element ("eventoCTe" -> eventoCTe_v4.00.xsd), does not take; `versao` is the package's.
void ValidarMensagemDFe(const QByteArray& xml, const char* versao);
}  // namespace vendor::detail
