#pragma once
// Amounts in Portuguese words, as receipts and cheques print them ("mil duzentos e
// cinquenta reais e dez centavos"). The currency words are settings of the component.
#include <QString>

class TExtenso {
public:
  QString MoedaSingular = QStringLiteral("real");
  QString MoedaPlural = QStringLiteral("reais");
  QString CentavoSingular = QStringLiteral("centavo");
  QString CentavoPlural = QStringLiteral("centavos");

  // The amount rounded to cents, sign ignored; up to the hundreds of billions.
  QString Texto(double valor) const;
};
