// The building blocks of the style editor's rows: a labelled row, and the two ways a
// row offers its choices (a line of toggle buttons, or a list in a row's popover).
import type { ReactNode } from 'react';
import type { Style } from '../../engine/core/types';
import { VariesBadge } from './DropdownRow';
import type { StyleEngine } from './styleEngine';

export interface Choice {
  key: string | number;
  title?: string;
  pressed: boolean;
  pick: () => void;
  content: ReactNode;
}

export const choiceClass = (lit: boolean, extra = '') => 'choice-btn' + (lit ? ' lit' : '') + (extra ? ' ' + extra : '');

/** A row of the editor: its label (with the "varies" badge when set) and its controls. */
export function Row({ label, varies = false, className, children }: { label: string; varies?: boolean; className?: string; children: ReactNode }) {
  return (
    <div className={'prop-row' + (className ? ' ' + className : '')}>
      <span className="prop-label">
        {label}
        <VariesBadge on={varies} />
      </span>
      {children}
    </div>
  );
}

/** A row of toggle buttons, one lit: the choice in force. `wide` shares the row's width among them. */
export function ChoiceButtons({ choices, wide = false, name }: { choices: readonly Choice[]; wide?: boolean; name?: string }) {
  return (
    <div className={'choice-row' + (wide ? ' wide' : '')} role={name ? 'group' : undefined} aria-label={name} title={name}>
      {choices.map((c) => (
        <button key={c.key} type="button" title={c.title} aria-pressed={c.pressed} className={choiceClass(c.pressed)} onClick={c.pick}>
          {c.content}
        </button>
      ))}
    </div>
  );
}

export interface StyleOption<K extends keyof Style> {
  value: Style[K];
  title?: string;
  content: ReactNode;
}

/** A row of toggle buttons for one field of the style, the style's value lit. */
export function StyleChoiceRow<K extends keyof Style>(props: {
  engine: StyleEngine;
  label: string;
  field: K;
  options: ReadonlyArray<StyleOption<K>>;
  varies?: boolean;
}) {
  const { engine, field } = props;
  return (
    <Row label={props.label} varies={props.varies} className="style-choice">
      <ChoiceButtons
        name={props.label}
        choices={props.options.map((o) => ({
          key: String(o.value),
          title: o.title,
          pressed: engine.style[field] === o.value,
          pick: () => engine.setStyle({ [field]: o.value } as Partial<Style>),
          content: o.content,
        }))}
      />
    </Row>
  );
}

/** The choices of a row's popover, one under the other; a pick closes the popover. */
export function ChoiceList({ choices, close, itemClass }: { choices: readonly Choice[]; close: () => void; itemClass: string }) {
  return (
    <div className="choice-list">
      {choices.map((c) => (
        <button
          key={c.key}
          type="button"
          title={c.title}
          aria-pressed={c.pressed}
          className={choiceClass(c.pressed, itemClass)}
          onClick={() => {
            c.pick();
            close();
          }}
        >
          {c.content}
        </button>
      ))}
    </div>
  );
}
