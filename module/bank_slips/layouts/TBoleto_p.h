#pragma once
// What the slip forms' design and their fill share: the panels and the names of the
// components that vary by panel.

#include <QString>
#include <QStringList>

#include "module/bank_slips/layouts/TBoleto.h"

class TgbTitulo;

namespace gbLayout {

enum class Painel { Entrega, Recibo, Registro, Compensacao };

// "Entrega", "", "2" or "3".
QString Sufixo(Painel p);
// The bank words that have a logo on the common form, in the design's order.
const QStringList& PalavrasLogo();
// The panel's logo of a bank word; empty where the panel has none.
QString NomeLogo(const QString& palavra, Painel p);
// The panel's generic logo (the compensation slip's is imgNomeBanco03 but on form 104).
QString NomeGenerico(Painel p, TBoleto::Modelo m);
// txtCIP, txtCip2, txtCIP3.
QString NomeCIP(Painel p);

// The fill routines of the four forms; the output operations call them through Preenche.
void PreencherBoleto(TgbTitulo& t, TBoleto& f);
void PreencherBoleto021(TgbTitulo& t, TBoleto021& f);
void PreencherBoleto104(TgbTitulo& t, TBoleto104& f);
void PreencherBoletoSemRegistro(TgbTitulo& t, TBoletoSemRegistro& f);

// The form choice: the form for the title's bank, filled.
std::unique_ptr<TBoleto> CriaEPreenche(TgbTitulo& t);

// The instruction list of the common form (the other forms pass their own rules).
QStringList ListaInstrucoes(const TgbTitulo& t, bool proprias329Antes, int linhas320);

}  // namespace gbLayout
