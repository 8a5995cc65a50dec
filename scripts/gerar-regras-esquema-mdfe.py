#!/usr/bin/env python3
"""Writes src/mdfe/documento/ROZaZEDo.RegrasEsquema.inc from the official MDF-e 3.00 schemas.

Usage: scripts/gerar-regras-esquema-mdfe.py SCHEMA_DIR > src/mdfe/documento/ROZaZEDo.RegrasEsquema.inc

One line per element or attribute path of the manifest (MDFe/...), its protocol (protMDFe/...)
and the four modal groups (rodo/..., aereo/..., aquav/..., ferrov/...), with what the schemas
allow there: occurrences, lengths, patterns (every derivation step's patterns, all to match),
enumeration, and for groups the children that must be present and the order they may stand in.
"""
import os
import sys
import xml.etree.ElementTree as ET

XS = '{http://www.w3.org/2001/XMLSchema}'
BUILTIN_COLLAPSE = {'decimal', 'integer', 'token', 'date', 'dateTime', 'ID', 'base64Binary',
                    'anyURI', 'unsignedByte', 'int', 'long', 'short', 'byte', 'nonNegativeInteger',
                    'positiveInteger', 'boolean', 'double', 'float', 'NMTOKEN'}


class Schemas:
    def __init__(self, pasta):
        self.pasta = pasta
        self.lidos = set()
        self.simples = {}
        self.complexos = {}
        self.elementos = {}

    def le(self, arquivo):
        if arquivo in self.lidos:
            return
        self.lidos.add(arquivo)
        raiz = ET.parse(os.path.join(self.pasta, arquivo)).getroot()
        for filho in raiz:
            if filho.tag == XS + 'include':
                self.le(filho.get('schemaLocation'))
            elif filho.tag == XS + 'simpleType':
                self.simples[filho.get('name')] = filho
            elif filho.tag == XS + 'complexType':
                self.complexos[filho.get('name')] = filho
            elif filho.tag == XS + 'element':
                self.elementos[filho.get('name')] = filho


def descricao(no):
    doc = no.find(XS + 'annotation/' + XS + 'documentation')
    if doc is None or not doc.text:
        return ''
    return ' '.join(doc.text.split())[:120]


def sem_prefixo(nome):
    return nome.split(':', 1)[1] if ':' in nome else nome


def regra_simples(s, tipo):
    """Facets of a simple type (a name or an xs:simpleType node): lengths, patterns, enums."""
    r = {'min': -1, 'max': -1, 'padroes': [], 'enum': [], 'colapsa': False, 'decimal': False,
         'verifica': True}
    def aplica(no):
        restr = no.find(XS + 'restriction')
        if restr is None:
            r['verifica'] = False
            return
        base = restr.get('base')
        if base is not None:
            aplica_nome(base)
        padroes = [p.get('value') for p in restr.findall(XS + 'pattern')]
        if padroes:
            r['padroes'].append('|'.join('(?:%s)' % p for p in padroes))
        enums = [e.get('value') for e in restr.findall(XS + 'enumeration')]
        if enums:
            r['enum'] = enums
        for f in restr:
            nome = f.tag[len(XS):]
            v = f.get('value')
            if nome == 'length':
                r['min'] = r['max'] = int(v)
            elif nome == 'minLength':
                r['min'] = int(v)
            elif nome == 'maxLength':
                r['max'] = int(v)
            elif nome == 'whiteSpace':
                r['colapsa'] = v != 'preserve'
        interno = restr.find(XS + 'simpleType')
        if interno is not None:
            aplica(interno)

    def aplica_nome(nome):
        if nome.startswith('xs:'):
            local = nome[3:]
            r['colapsa'] = local in BUILTIN_COLLAPSE
            r['decimal'] = local == 'decimal'
            if local in ('base64Binary', 'anyURI'):
                r['verifica'] = False
            return
        if nome.startswith('ds:'):
            r['verifica'] = False
            return
        aplica(s.simples[nome])

    if isinstance(tipo, str):
        aplica_nome(tipo)
    else:
        aplica(tipo)
    return r


class Gerador:
    def __init__(self, s):
        self.s = s
        self.linhas = []

    def elemento(self, caminho, el, min_occ, max_occ):
        nome = el.get('name')
        desc = descricao(el)
        tipo = el.get('type')
        complexo = el.find(XS + 'complexType')
        simples = el.find(XS + 'simpleType')
        if tipo is not None and sem_prefixo(tipo) in self.s.complexos and not tipo.startswith('ds:'):
            complexo = self.s.complexos[sem_prefixo(tipo)]
        if complexo is not None:
            self.complexo(caminho, complexo, min_occ, max_occ, desc)
        elif tipo is not None or simples is not None:
            r = regra_simples(self.s, tipo if tipo is not None else simples)
            self.folha(caminho, min_occ, max_occ, r, desc)
        else:
            self.folha(caminho, min_occ, max_occ, None, desc)

    def folha(self, caminho, min_occ, max_occ, r, desc, atributo=False):
        self.linhas.append({'caminho': caminho, 'complexo': False, 'min_occ': min_occ,
                            'max_occ': max_occ, 'regra': r, 'desc': desc, 'obrigatorios': [],
                            'ordem': ''})

    def complexo(self, caminho, ct, min_occ, max_occ, desc):
        linha = {'caminho': caminho, 'complexo': True, 'min_occ': min_occ, 'max_occ': max_occ,
                 'regra': None, 'desc': desc, 'obrigatorios': [], 'ordem': ''}
        self.linhas.append(linha)
        modelos = [f for f in ct if f.tag in (XS + 'sequence', XS + 'choice')]
        if modelos:
            linha['ordem'] = ''.join(ordem(m) for m in modelos)
        for a in ct.findall(XS + 'attribute'):
            tipo = a.get('type')
            interno = a.find(XS + 'simpleType')
            r = regra_simples(self.s, tipo if tipo is not None else interno)
            self.folha(caminho + '/@' + a.get('name'), 1 if a.get('use') == 'required' else 0, 1, r,
                       descricao(a))
        for filho in ct:
            if filho.tag in (XS + 'sequence', XS + 'choice'):
                self.modelo(caminho, filho, linha, True, 1)

    def modelo(self, caminho, no, linha, obrigatorio, max_fora):
        """Walks a sequence or choice; required children go to the group's line."""
        occ_min = int(no.get('minOccurs', '1'))
        occ_max = no.get('maxOccurs', '1')
        occ_max = -1 if occ_max == 'unbounded' else int(occ_max)
        max_aqui = -1 if max_fora == -1 or occ_max == -1 else max_fora * occ_max
        obrigatorio = obrigatorio and occ_min > 0
        if no.tag == XS + 'choice':
            nomes = []
            for ramo in no:
                nomes.extend(self.nomes(ramo))
                if ramo.tag == XS + 'element':
                    self.item(caminho, ramo, linha, False, max_aqui)
                elif ramo.tag in (XS + 'sequence', XS + 'choice'):
                    self.modelo(caminho, ramo, linha, False, max_aqui)
            if obrigatorio and nomes:
                linha['obrigatorios'].append(nomes)
            return
        for item in no:
            if item.tag == XS + 'element':
                self.item(caminho, item, linha, obrigatorio, max_aqui)
            elif item.tag in (XS + 'sequence', XS + 'choice'):
                self.modelo(caminho, item, linha, obrigatorio, max_aqui)

    def nomes(self, no):
        if no.tag == XS + 'element':
            return [sem_prefixo(no.get('name') or no.get('ref'))]
        if no.tag in (XS + 'sequence', XS + 'choice'):
            r = []
            for f in no:
                r.extend(self.nomes(f))
            return r
        return []

    def item(self, caminho, el, linha, obrigatorio, max_fora):
        if el.get('ref') is not None:
            return
        occ_min = int(el.get('minOccurs', '1'))
        occ_max = el.get('maxOccurs', '1')
        occ_max = -1 if occ_max == 'unbounded' else int(occ_max)
        max_total = -1 if max_fora == -1 or occ_max == -1 else max_fora * occ_max
        if obrigatorio and occ_min > 0:
            linha['obrigatorios'].append([el.get('name')])
        self.elemento(caminho + '/' + el.get('name'), el, occ_min, max_total)


def ordem(no):
    """The order of a content model as a regular expression over the children written "<name>".

    Every part is optional and every count above one unbounded: counts and required children
    are checked apart, so only the order and the branch taken of each choice remain.
    """
    repete = no.get('maxOccurs', '1') != '1'
    if no.tag == XS + 'element':
        expr = '<%s>' % sem_prefixo(no.get('name') or no.get('ref'))
    elif no.tag == XS + 'any':
        expr = '<[^>]+>'
    elif no.tag in (XS + 'sequence', XS + 'choice'):
        partes = [ordem(f) for f in no if f.tag in (XS + 'element', XS + 'any', XS + 'sequence', XS + 'choice')]
        expr = ('|' if no.tag == XS + 'choice' else '').join(partes)
    else:
        return ''
    return '(?:%s)%s' % (expr, '*' if repete else '?')


def cpp(texto):
    return 'u"' + texto.replace('\\', '\\\\').replace('"', '\\"') + '"'


def main():
    pasta = sys.argv[1]
    s = Schemas(pasta)
    for arquivo in ('mdfe_v3.00.xsd', 'procMDFe_v3.00.xsd', 'mdfeModalRodoviario_v3.00.xsd',
                    'mdfeModalAereo_v3.00.xsd', 'mdfeModalAquaviario_v3.00.xsd',
                    'mdfeModalFerroviario_v3.00.xsd'):
        s.le(arquivo)
    g = Gerador(s)
    g.elemento('MDFe', s.elementos['MDFe'], 1, 1)
    g.complexo('protMDFe', s.complexos['TProtMDFe'], 1, 1, 'Protocolo de autorização')
    for modal in ('rodo', 'aereo', 'aquav', 'ferrov'):
        g.elemento(modal, s.elementos[modal], 1, 1)

    print('// Generated by scripts/gerar-regras-esquema-mdfe.py from the official MDF-e 3.00 schemas.')
    print('// Do not edit: run the script again.')
    print('// {path, group, minOccurs, maxOccurs (-1 unbounded), minLength, maxLength (-1 none),')
    print('//  decimal, collapse blanks, checked, patterns (all must match), enumeration ("|"),')
    print('//  required children (";" between sets, "|" between the names of one set), order of the')
    print('//  children (a pattern over "<name>" tokens), description}')
    for l in g.linhas:
        r = l['regra'] or {'min': -1, 'max': -1, 'padroes': [], 'enum': [], 'colapsa': False,
                           'decimal': False, 'verifica': l['complexo']}
        padroes = r['padroes'] + [''] * (3 - len(r['padroes']))
        assert len(padroes) == 3, l['caminho']
        obrig = ';'.join('|'.join(n) for n in l['obrigatorios'])
        print('{%s, %s, %d, %d, %d, %d, %s, %s, %s, {%s, %s, %s}, %s, %s, %s, %s},' % (
            cpp(l['caminho']), 'true' if l['complexo'] else 'false', l['min_occ'], l['max_occ'],
            r['min'], r['max'], 'true' if r['decimal'] else 'false',
            'true' if r['colapsa'] else 'false', 'true' if r['verifica'] else 'false',
            cpp(padroes[0]), cpp(padroes[1]), cpp(padroes[2]), cpp('|'.join(r['enum'])),
            cpp(obrig), cpp(l['ordem']), cpp(l['desc'])))


if __name__ == '__main__':
    main()
