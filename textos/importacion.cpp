// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "textos/importacion.h"

#include <algorithm>
#include <cstdio>

#include "store/ordenar.h"
#include "textos/citar.h"
#include "textos/exportacion.h"
#include "vcard/importacion.h"
#include "vcard/lector_lineas.h"
#include "vcard/texto_mostrable.h"
#include "vcard/utf8.h"

namespace tulmira {

namespace {

// Turns the results of a vCard import into Spanish sentences for the user, and changes nothing
// itself. TextosTarjeta explains one card: its Decision selects a refusal built by Motivo and
// Defecto, a note that it is skipped, or the warnings from TextoAviso. TextosProblemas gathers
// those texts for the annotated cards, up to a limit. TextoResumen gives the totals, where Momento
// only changes the tense, and its result is meant to be passed on to TextoPreguntaImportacion or
// TextoNadaQueImportar. The field numbers in refusals and warnings are positions in kCampos.
struct NombreCampo {
    const char* el;
    // Kept as a separate form because "de" and "el" contract to "del" while "de la" does not, so
    // it cannot be made by putting "de " before `el`.
    const char* del;
    // The participle agrees with the field's gender: "la dirección queda recortada", but "el
    // nombre queda recortado".
    const char* recortado;
};

// As the window's labels name the fields.
constexpr NombreCampo kCampos[] = {
    {"el apellido", "del apellido", "recortado"},     {"el nombre", "del nombre", "recortado"},
    {"la dirección", "de la dirección", "recortada"}, {"el teléfono", "del teléfono", "recortado"},
    {"el e-mail", "del e-mail", "recortado"},
};

std::string Numero(std::size_t n) {
    return std::to_string(n);
}

std::string Cantidad(std::size_t n, const char* singular, const char* plural) {
    return Numero(n) + " " + (n == 1 ? singular : plural);
}

// Pads to at least four hexadecimal digits: é gives U+00E9, and a longer code keeps all its
// digits. Even eight digits with "U+" and the final null take 11 of the 16 bytes.
std::string Codigo(char32_t c) {
    char codigo[16];
    std::snprintf(codigo, sizeof codigo, "U+%04X", static_cast<unsigned>(c));
    return codigo;
}

std::string Caracter(char32_t c) {
    // An invisible character between quotation marks would show the reader nothing, so it is named
    // by its code alone.
    if (EsInvisible(c)) {
        return "el carácter invisible " + Codigo(c);
    }
    std::string letra;
    AnadirUtf8(letra, c);
    return Citar(letra) + " (" + Codigo(c) + ")";
}

// `que` is read only during the call, so Defecto may pass the c_str() of a temporary string.
std::string EnLinea(long linea, const char* que) {
    return "la línea " + std::to_string(linea) + " " + que;
}

std::string Defecto(const Rechazo& rechazo) {
    switch (rechazo.defecto) {
        case DefectoTarjeta::SinFin:
            return "está incompleta: no termina con END:VCARD";
        case DefectoTarjeta::LineaSinDosPuntos:
            return "está mal formada: " +
                   EnLinea(rechazo.linea, "no es una propiedad (le falta «:»)");
        case DefectoTarjeta::NombreNoValido:
            return "está mal formada: " +
                   EnLinea(rechazo.linea, "tiene un nombre de propiedad no válido");
        case DefectoTarjeta::ParametroNoValido:
            return "está mal formada: " + EnLinea(rechazo.linea, "tiene un parámetro mal escrito");
        case DefectoTarjeta::LineaDemasiadoLarga:
            return "está mal formada: " +
                   EnLinea(rechazo.linea, ("pasa de " + Numero(kLimiteVcard) + " bytes").c_str());
        case DefectoTarjeta::Utf8NoValido:
            return "está mal formada: " + EnLinea(rechazo.linea, "no es UTF-8 válido");
        case DefectoTarjeta::VersionDesconocida:
            return EnLinea(rechazo.linea, "declara una versión de vCard que Tulmira no lee");
        // These two have no sentence here and take the general one below. A character set that is
        // not read gets its own wording in Motivo, under MotivoRechazo::JuegoDeCaracteres.
        case DefectoTarjeta::JuegoDeCaracteres:
        case DefectoTarjeta::Ninguno:
            break;
    }
    return "está mal formada";
}

std::string Motivo(const Rechazo& rechazo) {
    switch (rechazo.motivo) {
        case MotivoRechazo::MalFormada:
            return Defecto(rechazo);
        case MotivoRechazo::JuegoDeCaracteres:
            return "usa el juego de caracteres " + Citar(rechazo.juegoDeCaracteres) + " (línea " +
                   std::to_string(rechazo.linea) + "), que Tulmira no lee";
        case MotivoRechazo::Caracter:
            // `campo` is used as an index without a check, so a refusal for a character must carry
            // a field number from 0 to 4.
            return std::string(kCampos[rechazo.campo].el) + " tiene " + Caracter(rechazo.caracter) +
                   ", que el archivo no puede guardar";
    }
    return {};
}

std::string TextoAviso(const tulmira::Aviso& aviso, const TarjetaImportada& tarjeta) {
    // Taken before the switch, so even SinDatos, whose text names no field, needs a valid field
    // number. The same number indexes kAnchos below, so both tables must keep the same field
    // order.
    const NombreCampo& campo = kCampos[aviso.campo];
    switch (aviso.tipo) {
        case TipoAviso::Plegado:
            // Quotes the field from the card's `persona`, trimmed and turned back into UTF-8, so
            // the reader sees the resulting value. A warning of this type needs `persona` to be
            // set.
            return std::string(campo.el) + " se guarda como " +
                   Citar(Utf8(Recortar(TextoCampo(*tarjeta.persona, aviso.campo))));
        case TipoAviso::Recortado:
            return std::string(campo.el) + " queda " + campo.recortado + " a " +
                   Numero(kAnchos[aviso.campo]) + " caracteres";
        case TipoAviso::ComillasQuitadas:
            return std::string(campo.el) + " pierde sus comillas dobles, que el archivo no admite";
        case TipoAviso::SaltosDeLinea:
            return std::string("los saltos de línea ") + campo.del + " pasan a ser espacios";
        case TipoAviso::SinDatos:
            return "no tiene ningún dato que Tulmira guarde; entra como un contacto vacío";
    }
    return {};
}

std::string Tarjeta(const char* palabra, const std::string& origen, std::size_t numero) {
    std::string texto = palabra + (" " + Numero(numero));
    if (!origen.empty()) {
        texto += " de " + CitarArchivo(origen);
    }
    return texto;
}

// "a, b y c".
std::string Enumerar(const std::vector<std::string>& partes) {
    std::string texto;
    for (std::size_t i = 0; i < partes.size(); ++i) {
        if (i > 0) {
            // The last part takes " y " and the ones between take a comma; a single part stands
            // alone, and an empty list gives an empty text.
            texto += i + 1 == partes.size() ? " y " : ", ";
        }
        texto += partes[i];
    }
    return texto;
}

// Why `cuantas` sources gave no card, after their name or their number.
std::string SinTarjetas(MotivoSinTarjetas motivo, std::size_t cuantas, bool femenino) {
    // Number changes the verb in all three reasons, but gender only matters for one empty source:
    // "está vacía" or "está vacío". The plural is always masculine, as it speaks of "archivos".
    const bool una = cuantas == 1;
    switch (motivo) {
        case MotivoSinTarjetas::Vacia:
            return !una ? "están vacíos" : femenino ? "está vacía" : "está vacío";
        case MotivoSinTarjetas::BytesNulos:
            return una ? "no es texto (tiene bytes nulos)" : "no son texto (tienen bytes nulos)";
        case MotivoSinTarjetas::SinBegin:
            break;
    }
    return una ? "no tiene ninguna línea BEGIN:VCARD" : "no tienen ninguna línea BEGIN:VCARD";
}

}  // namespace

// A skipped card gives one text and a refused one gives one if it carries its refusal. A card that
// enters gives one text for each warning, so an empty result means there is nothing to tell about
// it.
std::vector<std::string> TextosTarjeta(const TarjetaImportada& tarjeta, const Decision& decision) {
    std::string prefijo = Tarjeta("Tarjeta", tarjeta.origen, tarjeta.numero);
    if (!tarjeta.nombre.empty()) {
        prefijo += " (" + tarjeta.nombre + ")";
    }
    prefijo += ": ";

    std::vector<std::string> textos;
    switch (decision.destino) {
        case Destino::Rechazada:
            if (tarjeta.rechazo) {
                textos.push_back(prefijo + "se rechaza: " + Motivo(*tarjeta.rechazo) + ".");
            }
            return textos;
        case Destino::YaEnArchivo:
            textos.push_back(prefijo + "se omite: ya está en el archivo.");
            return textos;
        case Destino::Repetida: {
            // Says only as much as is needed to find the earlier card. In the same reading, "la
            // tarjeta 2." is enough. From another source it becomes "la tarjeta 2 de «b.vcf».". If
            // the source is the same but was read again, "que se lee más de una vez" is added,
            // since otherwise a card could seem to repeat itself.
            const bool mismoNombre = decision.origenPrevio == tarjeta.origen;
            const bool mismaLectura = mismoNombre && decision.lecturaPrevia == tarjeta.lectura;
            textos.push_back(prefijo + "se omite: es igual que la " +
                             Tarjeta("tarjeta",
                                     mismaLectura ? std::string() : decision.origenPrevio,
                                     decision.numeroPrevio) +
                             (mismoNombre && !mismaLectura ? ", que se lee más de una vez." : "."));
            return textos;
        }
        case Destino::Entra:
            break;
    }
    for (const tulmira::Aviso& aviso : tarjeta.avisos) {
        textos.push_back(prefijo + TextoAviso(aviso, tarjeta) + ".");
    }
    return textos;
}

std::string TextoResumen(const PlanImportacion& plan, Momento momento) {
    const bool antes = momento == Momento::Antes;
    // The order of these checks matters: with no cards read there is nothing to count, and when
    // the new contacts do not fit none of them is imported, so the figures further down would
    // mislead.
    if (plan.Leidas() == 0) {
        return "No se encontró ninguna tarjeta vCard.";
    }
    if (!plan.Cabe()) {
        const std::size_t caben = plan.Caben();
        std::string texto = antes ? "No se puede importar nada: " : "No se importó nada: ";
        texto += caben == 0   ? std::string("en el archivo no cabe ningún contacto más")
                 : caben == 1 ? std::string("en el archivo solo cabe 1 contacto más")
                              : "en el archivo solo caben " + Numero(caben) + " contactos más";
        return texto + " (tiene " + Numero(plan.Existentes()) + " y admite " +
               Numero(static_cast<std::size_t>(kCapacidad)) +
               ") y las tarjetas traen más contactos nuevos.";
    }

    const std::size_t entran = plan.Entran();
    std::string texto;
    if (entran == 0) {
        texto =
            antes ? "No hay ningún contacto nuevo que importar." : "No se importó ningún contacto.";
    } else if (entran == 1) {
        texto = antes ? "Se importará 1 contacto." : "Se importó 1 contacto.";
    } else {
        texto = (antes ? "Se importarán " : "Se importaron ") + Numero(entran) + " contactos.";
    }

    // Only the counts above zero are listed, and with none the first sentence stands alone. With 5
    // cards read, 3 entering, 1 refused and 1 repeated, the text is "Se importarán 3 contactos. De
    // 5 tarjetas: 1 rechazada y 1 repetida."
    std::vector<std::string> otras;
    if (plan.Rechazadas() > 0) {
        otras.push_back(Cantidad(plan.Rechazadas(), "rechazada", "rechazadas"));
    }
    if (plan.Repetidas() > 0) {
        otras.push_back(Cantidad(plan.Repetidas(), "repetida", "repetidas"));
    }
    if (plan.YaEnArchivo() > 0) {
        otras.push_back(Numero(plan.YaEnArchivo()) + (plan.YaEnArchivo() == 1
                                                          ? " que ya está en el archivo"
                                                          : " que ya están en el archivo"));
    }
    if (otras.empty()) {
        return texto;
    }
    texto += " De " + Cantidad(plan.Leidas(), "tarjeta", "tarjetas") + ": ";
    for (std::size_t i = 0; i < otras.size(); ++i) {
        if (i > 0) {
            texto += i + 1 == otras.size() ? " y " : ", ";
        }
        texto += otras[i];
    }
    return texto + ".";
}

std::string TextoResumen(const Importacion& importacion, Momento momento) {
    const std::vector<FuenteSinTarjetas>& fuentes = importacion.SinTarjetas();
    // One card from any source is enough for the plan's summary, and the sources that gave none
    // are then not mentioned here. Their reasons are told only when there were no cards at all.
    if (importacion.Tarjetas() > 0 || fuentes.empty()) {
        return TextoResumen(importacion.Plan(), momento);
    }
    std::string texto = "No se encontró ninguna tarjeta vCard";
    std::vector<std::string> motivos;
    // Up to three sources are named, each with its own reason; beyond that the names would make
    // the message too long, and they are counted by reason instead.
    if (fuentes.size() <= 3) {
        for (const FuenteSinTarjetas& fuente : fuentes) {
            // Names are cut to 60 before quoting. Standard input is recognised by comparing with
            // kNombreEntradaEstandar, so that "entrada estándar" gets the feminine "está vacía".
            motivos.push_back(
                Citar(TextoMostrable(fuente.nombre, 60)) + " " +
                SinTarjetas(fuente.motivo, 1, fuente.nombre == kNombreEntradaEstandar));
        }
        return texto + ": " + Enumerar(motivos) + ".";
    }
    // Reasons come in this fixed order, and those without sources are left out. Five sources, 3
    // empty and 2 without BEGIN, give "en los 5 archivos: 3 están vacíos y 2 no tienen ninguna
    // línea BEGIN:VCARD". A new reason must be added to this list too, or its sources would go
    // uncounted.
    for (const MotivoSinTarjetas motivo :
         {MotivoSinTarjetas::Vacia, MotivoSinTarjetas::BytesNulos, MotivoSinTarjetas::SinBegin}) {
        const auto n = static_cast<std::size_t>(std::ranges::count(
            fuentes, motivo, [](const FuenteSinTarjetas& fuente) { return fuente.motivo; }));
        if (n > 0) {
            motivos.push_back(Numero(n) + " " + SinTarjetas(motivo, n, false));
        }
    }
    return texto + " en los " + Numero(fuentes.size()) + " archivos: " + Enumerar(motivos) + ".";
}

std::vector<std::string> TextosProblemas(const Importacion& importacion) {
    std::vector<std::string> textos;
    for (const TarjetaAnotada& anotada : importacion.Anotadas()) {
        // The vector returned by TextosTarjeta lives until the loop ends and belongs to nobody
        // else, so its strings can be moved out.
        for (std::string& texto : TextosTarjeta(anotada.tarjeta, anotada.decision)) {
            if (textos.size() < kMaximoProblemas) {
                textos.push_back(std::move(texto));
            }
        }
    }
    // This closing line comes on top of the limit, so the result can hold kMaximoProblemas + 1
    // texts.
    if (const std::size_t mas = importacion.ProblemasDeMas(); mas > 0) {
        textos.push_back(
            "Y " + Numero(mas) +
            (mas == 1 ? " aviso más, que no se muestra." : " avisos más, que no se muestran."));
    }
    return textos;
}

std::string TextoOrigenImportacion(const std::vector<std::string>& archivos) {
    // Four or more files give only their number, as in "4 archivos"; up to three are quoted by
    // name, each cut to 60, as in "«a.vcf», «b.vcf» y «c.vcf»".
    if (archivos.size() > 3) {
        return Numero(archivos.size()) + " archivos";
    }
    std::string texto;
    for (std::size_t i = 0; i < archivos.size(); ++i) {
        if (i > 0) {
            texto += i + 1 == archivos.size() ? " y " : ", ";
        }
        texto += Citar(TextoMostrable(archivos[i], 60));
    }
    return texto;
}

// `datos` is a raw file name and is quoted here, but `origen` goes in as it comes: it must already
// be quoted and showable, as TextoOrigenImportacion returns it.
std::string TextoPreguntaImportacion(const std::string& datos, const std::string& origen,
                                     const std::string& resumen) {
    return "¿Importar en " + CitarArchivo(datos) + " los contactos de " + origen + "?\n\n" +
           resumen;
}

// `resumen` must bring its own full stop, which each branch of TextoResumen gives it.
std::string TextoNadaQueImportar(const std::string& datos, const std::string& resumen) {
    return resumen + "\n\nNo se cambia nada en " + CitarArchivo(datos) + ".";
}

}  // namespace tulmira
