import type { ReactElement, ReactNode } from 'react';

export interface IconFrameProps {
  size?: number;
  children?: ReactNode;
}

/** A line icon: unfilled shapes on a 24-unit box, stroked in the colour of the text around it. */
export function IconFrame({ size = 17, children }: IconFrameProps) {
  return (
    <svg
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth={1.7}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      focusable="false"
    >
      {children}
    </svg>
  );
}

const dot = (cx: number, cy: number) => <circle key={`${cx},${cy}`} cx={cx} cy={cy} r={1.3} />;

const chainLinks = (
  <>
    <rect x={2.5} y={8.5} width={8} height={7} rx={3.5} />
    <rect x={13.5} y={8.5} width={8} height={7} rx={3.5} />
  </>
);

const shapes = {
  select: <path d="M5 3v16l4.5-4.5 3 6.5 2.5-1-3-6.5H18.5z" />,
  pencil: (
    <>
      <path d="M4 20l1-5L16 4l4 4L9 19z" />
      <path d="M13.5 6.5l4 4" />
    </>
  ),
  line: <path d="M4 20L20 4" />,
  spline: <path d="M3 16C6 7 9 7 12 12s6 5 9-4" />,
  arrow: <path d="M4 20L20 4M13 4h7v7" />,
  rect: <rect x={4} y={6} width={16} height={12} rx={2} />,
  circle: <circle cx={12} cy={12} r={8} />,
  triangle: <path d="M12 5l8 14H4z" />,
  diamond: <path d="M12 3l9 9-9 9-9-9z" />,
  polygon: <path d="M12 3l8.56 6.22-3.27 10.06H6.71L3.44 9.22z" />,
  ngon: <path d="M12 3l7.79 4.5v9L12 21l-7.79-4.5v-9z" />,
  frame: (
    <>
      <rect x={3} y={7} width={18} height={13} rx={1} />
      <path d="M3 7V4.5h7V7" />
    </>
  ),
  text: <path d="M5 5h14M12 5v14M9.5 19h5" />,
  image: (
    <>
      <rect x={3} y={4} width={18} height={16} rx={2} />
      <circle cx={8.5} cy={9} r={1.8} />
      <path d="M21 16l-5.5-5.5L5 20" />
    </>
  ),
  eraser: (
    <>
      <path d="M15 3.5l5.5 5.5-7 7L8 10.5z" />
      <path d="M6.5 12l5.5 5.5-2.5 2.5H7L4 17v-2.5z" />
      <path d="M12.5 20H20" />
    </>
  ),
  undo: <path d="M9 14L4 9l5-5M4 9h11a5 5 0 0 1 0 10h-4" />,
  redo: <path d="M15 14l5-5-5-5M20 9H9a5 5 0 0 0 0 10h4" />,
  export: <path d="M12 15V3M7 8l5-5 5 5M4 14v6h16v-6" />,
  gridOff: <circle cx={12} cy={12} r={8} />,
  gridDot: <>{[7, 12, 17].flatMap((y) => [7, 12, 17].map((x) => dot(x, y)))}</>,
  gridLine: (
    <>
      <rect x={4} y={4} width={16} height={16} />
      <path d="M9.33 4v16M14.67 4v16M4 9.33h16M4 14.67h16" />
    </>
  ),
  magnet: (
    <>
      <path d="M5 4h5v8a2 2 0 0 0 4 0V4h5v8a7 7 0 0 1-14 0z" />
      <path d="M5 8h5M14 8h5" />
    </>
  ),
  paintBucket: (
    <>
      <path d="M4.5 12.5l7-7 7 7-5.5 5.5a2.5 2.5 0 0 1-3.5 0z" />
      <path d="M8 9L5.5 6.5a1.8 1.8 0 0 1 2.5-2.5l2.5 2.5" />
      <path d="M20 15.5c1 1.5 1.5 2.3 1.5 3a1.5 1.5 0 0 1-3 0c0-.7.5-1.5 1.5-3z" />
    </>
  ),
  sun: (
    <>
      <circle cx={12} cy={12} r={4} />
      <path d="M12 2.5V5M12 19v2.5M2.5 12H5M19 12h2.5M5.3 5.3L7 7M17 17l1.7 1.7M5.3 18.7L7 17M17 7l1.7-1.7" />
    </>
  ),
  moon: <path d="M20 14.5A8 8 0 1 1 9.5 4a6.5 6.5 0 0 0 10.5 10.5z" />,
  share: (
    <>
      <circle cx={18} cy={5} r={2.5} />
      <circle cx={6} cy={12} r={2.5} />
      <circle cx={18} cy={19} r={2.5} />
      <path d="M8.2 10.8l7.6-4.6M8.2 13.2l7.6 4.6" />
    </>
  ),
  // The two outward links, told apart when they show as bare icons: the desktop app for download, the sibling drafting product.
  desktopApp: (
    <>
      <rect x={3} y={4} width={18} height={12} rx={1.5} />
      <path d="M9 20h6M12 16v4M12 7v5.5M9.5 10l2.5 2.5 2.5-2.5" />
    </>
  ),
  setSquare: (
    <>
      <path d="M4 4v16h16z" />
      <path d="M8 11.5V16h4.5z" />
    </>
  ),
  external: <path d="M18 13.5V19a1 1 0 0 1-1 1H5a1 1 0 0 1-1-1V7a1 1 0 0 1 1-1h5.5M14 4h6v6M20 4l-9 9" />,
  trash: <path d="M4 7h16M9 7V4.5h6V7M6 7l1 13h10l1-13M10 11v5.5M14 11v5.5" />,
  home: <path d="M3.5 11L12 3.5l8.5 7.5M6 9v11h12V9M10 20v-6h4v6" />,
  close: <path d="M6 6l12 12M18 6L6 18" />,
  link: (
    <>
      {chainLinks}
      <path d="M8 12h8" />
    </>
  ),
  unlink: (
    <>
      {chainLinks}
      <path d="M4 20L20 4" />
    </>
  ),
  scenes: (
    <>
      <rect x={7} y={7} width={13} height={13} rx={2} />
      <path d="M4 16V6a2 2 0 0 1 2-2h10" />
    </>
  ),
  plus: <path d="M12 5v14M5 12h14" />,
  dots: <>{[6, 12, 18].map((x) => dot(x, 12))}</>,
  import: <path d="M12 3v12M7 10l5 5 5-5M4 14v6h16v-6" />,
} satisfies Record<string, ReactNode>;

export type IconName = keyof typeof shapes;

/** The line icons, made once and shared by every view that names one. */
export const lineIcons = Object.fromEntries(
  Object.entries(shapes).map(([name, drawing]) => [name, <IconFrame key={name}>{drawing}</IconFrame>]),
) as Record<IconName, ReactElement>;
